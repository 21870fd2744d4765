/*
 * Sorts the words after `new-alarm` into a `NewAlarmArguments`, or returns a `Failure` for the
 * first problem found. It works in passes: find `--`, look for help before it, read options and
 * positionals before it, take the body after it, then check counts and combinations. A request
 * without a body is accepted with both body fields unset, so the caller has to handle that case.
 */
#include "vorn/new_alarm_arguments.h"

#include <algorithm>
#include <string_view>

#include "vorn/json_text.h"

namespace vorn {

namespace {

constexpr std::string_view message_file_option = "--message-file";

Status set_message_file(NewAlarmArguments& parsed, const std::string* path) {
    // Both spellings end up here, so repeats are caught even when mixed, as in `--message-file a
    // --message-file=b`.
    if (parsed.message_file) {
        return Failure{"--message-file is given more than once"};
    }
    if (path == nullptr || path->empty()) {
        return Failure{"--message-file needs a PATH"};
    }
    parsed.message_file = *path;
    return Done{};
}

}  // namespace

Result<NewAlarmArguments> parse_new_alarm_arguments(const std::vector<std::string>& arguments) {
    const auto end_of_options = std::find(arguments.begin(), arguments.end(), "--");
    NewAlarmArguments parsed;
    // `find_if` returns `end_of_options` when it finds nothing, which also holds when there is no
    // `--` and that iterator is the end.
    if (std::find_if(arguments.begin(), end_of_options, [](const std::string& argument) {
            return argument == "--help" || argument == "-h";
        }) != end_of_options) {
        parsed.help = true;
        return parsed;
    }
    std::vector<std::string> positional;
    for (auto it = arguments.begin(); it != end_of_options; ++it) {
        const std::string& argument = *it;
        if (argument == message_file_option) {
            // Null when the option is the last word before `--`; otherwise `++it` consumes the
            // value, so it is not read again as an option or positional.
            const std::string* path = std::next(it) == end_of_options ? nullptr : &*++it;
            if (Status set = set_message_file(parsed, path); !set.ok()) {
                return set.failure();
            }
        } else if (argument.rfind(std::string(message_file_option) + "=", 0) == 0) {
            const std::string path = argument.substr(message_file_option.size() + 1);
            if (Status set = set_message_file(parsed, &path); !set.ok()) {
                return set.failure();
            }
        } else if (argument.size() > 1 && argument[0] == '-') {
            return Failure{"unknown option " + quoted_for_display(argument)};
        } else {
            positional.push_back(argument);
        }
    }
    if (end_of_options != arguments.end()) {
        // `-- a b` gives 3 - 1 = 2 and is refused: an unquoted body arrives as several arguments.
        const auto bodies = arguments.end() - end_of_options - 1;
        if (bodies == 0) {
            return Failure{"no reminder body after --"};
        }
        if (bodies > 1) {
            return Failure{"the reminder body after -- must be one argument (quote it), not " +
                           std::to_string(bodies)};
        }
        parsed.positional_body = *std::next(end_of_options);
    }
    if (positional.size() < 2) {
        return Failure{positional.empty() ? "missing ID and WHEN" : "missing WHEN"};
    }
    if (positional.size() > 2) {
        return Failure{"unexpected argument " + quoted_for_display(positional[2]) +
                       "; the reminder body goes after --"};
    }
    if (parsed.message_file && parsed.positional_body) {
        return Failure{"the reminder body is given twice: with --message-file and after --"};
    }
    parsed.id = positional[0];
    parsed.when = positional[1];
    return parsed;
}

}  // namespace vorn
