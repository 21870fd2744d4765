/*
 * Carries a request from the command line to one appended line in the alarm store.
 * `parse_new_alarm_arguments` sorts the arguments into fields, and `run_new_alarm` then checks ID,
 * time, host settings and body in turn, stopping at the first that fails. The steps that write to
 * disk come last, so a refusal leaves nothing behind. The parsed fields decide where the body
 * comes from: a named file, the argument after `--`, or else standard input. Failures travel up as
 * `Result` or `Status` values and become a `ToolOutcome` through `refused` or `store_failed`.
 */
#include "vorn/new_alarm.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "vorn/alarm_store.h"
#include "vorn/due_time.h"
#include "vorn/help_text.h"
#include "vorn/json_text.h"
#include "vorn/reminder_body.h"
#include "vorn/system.h"

namespace vorn {

namespace {

constexpr std::string_view message_file_option = "--message-file";

// Serves both spellings of the option. A null `path` means that no value followed; an empty one
// comes from `--message-file=` or an empty argument. The repeat check works because a successful
// call fills `message_file`.
Status set_message_file(NewAlarmArguments& parsed, const std::string* path) {
    if (parsed.message_file) {
        return Failure{"--message-file is given more than once"};
    }
    if (path == nullptr || path->empty()) {
        return Failure{"--message-file needs a PATH"};
    }
    parsed.message_file = *path;
    return Done{};
}

bool allowed_in_id(char c) {
    // Spelled-out ranges keep the test to ASCII whatever the locale, unlike `std::isalnum`.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

// `hint` is added after the line end as given: command line errors pass the usage text, later
// refusals pass nothing.
ToolOutcome refused(const std::string& explanation, std::string_view hint = "") {
    return ToolOutcome{exit_refused, "",
                       "NEW-ALARM-INVALID: " + explanation + "\n" + std::string(hint)};
}

ToolOutcome store_failed(const std::string& explanation) {
    return ToolOutcome{exit_store_failed, "", "NEW-ALARM-FAILED: " + explanation + "\n"};
}

std::string mangled_explanation(const std::string& body, const MsysMangling& mangling) {
    return "the reminder body " + quoted_for_display(body) +
           " is MSYS-mangled\n"
           "An MSYS shell saw an argument starting with \"/\" and glued its installation folder " +
           quoted_for_display(mangling.installation_folder) +
           " in front of it; the argument typed was most likely " +
           quoted_for_display(mangling.typed_argument) +
           ".\n"
           "Pass such a body safely: on standard input, in a file named with --message-file "
           "PATH, or with the shell's path conversion turned off (MSYS_NO_PATHCONV=1).";
}

// The body as it arrived, one byte more than the limit at most so that oversize shows.
Result<std::string> arriving_body(const NewAlarmArguments& arguments, const ToolContext& context) {
    // With a limit of N, reading N bytes could not tell a body of exactly N from a longer one;
    // reading N + 1 can.
    constexpr std::size_t read_limit = largest_reminder_body + 1;
    // The parser refuses a file together with an argument, so for a parsed request the order of
    // these two tests does not matter.
    if (arguments.message_file) {
        Result<std::string> bytes = read_file(*arguments.message_file, read_limit);
        if (!bytes.ok()) {
            return Failure{"cannot read message file \"" + *arguments.message_file +
                           "\": " + bytes.failure().message};
        }
        return bytes;
    }
    if (arguments.positional_body) {
        return *arguments.positional_body;
    }
    Result<std::string> bytes = context.read_standard_input(read_limit);
    if (!bytes.ok()) {
        return Failure{"cannot read the reminder body from standard input: " +
                       bytes.failure().message};
    }
    return bytes;
}

}  // namespace

Result<NewAlarmArguments> parse_new_alarm_arguments(const std::vector<std::string>& arguments) {
    // The first `--` ends the options, so what follows is body text even if it looks like an
    // option: `-- --help` makes `--help` the body.
    const auto end_of_options = std::find(arguments.begin(), arguments.end(), "--");
    NewAlarmArguments parsed;
    // Help is looked for before anything is judged, so it wins over errors elsewhere, as in
    // `--bogus --help`.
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
            // The next argument is taken whatever it looks like, so a path may begin with `-`. The
            // closing `--` is not taken and counts as a missing value. `++it` steps over the path
            // so that the loop does not meet it again.
            const std::string* path = std::next(it) == end_of_options ? nullptr : &*++it;
            if (Status set = set_message_file(parsed, path); !set.ok()) {
                return set.failure();
            }
        } else if (argument.rfind(std::string(message_file_option) + "=", 0) == 0) {
            // Skips the option name and the `=`: `--message-file=a.txt` leaves `a.txt`.
            const std::string path = argument.substr(message_file_option.size() + 1);
            if (Status set = set_message_file(parsed, &path); !set.ok()) {
                return set.failure();
            }
        } else if (argument.size() > 1 && argument[0] == '-') {
            // A lone `-` and an empty argument do not get here; they are kept as positionals.
            return Failure{"unknown option " + quoted_for_display(argument)};
        } else {
            positional.push_back(argument);
        }
    }
    if (end_of_options != arguments.end()) {
        // The distance includes `--` itself, hence the minus one: `ID WHEN -- text` gives 2 - 1 =
        // 1.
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

Status check_alarm_id(std::string_view id) {
    if (id.empty()) {
        return Failure{"ID is empty"};
    }
    for (const char c : id) {
        if (!allowed_in_id(c)) {
            return Failure{"ID " + quoted_for_display(id) +
                           " may hold only letters, digits, \".\", \"_\" and \"-\""};
        }
    }
    // Past the loop the ID is known to be ASCII, so `size()` is a count of characters; testing the
    // length earlier would count bytes.
    if (id.size() > longest_alarm_id) {
        return Failure{"ID is " + std::to_string(id.size()) + " characters long; at most " +
                       std::to_string(longest_alarm_id) + " are allowed"};
    }
    return Done{};
}

ToolOutcome run_new_alarm(const std::vector<std::string>& arguments, const ToolContext& context) {
    const Result<NewAlarmArguments> parsed = parse_new_alarm_arguments(arguments);
    if (!parsed.ok()) {
        return refused(parsed.failure().message, new_alarm_usage_text());
    }
    const NewAlarmArguments& request = parsed.value();
    if (request.help) {
        return ToolOutcome{exit_success, std::string(help_text()), ""};
    }
    if (const Status id = check_alarm_id(request.id); !id.ok()) {
        return refused(id.failure().message);
    }
    // The clock is read once, so the due time is worked out from the same moment that the record
    // stores.
    const UnixSeconds now = context.now();
    const Result<UnixSeconds> due = parse_due_time(request.when, now);
    if (!due.ok()) {
        return refused(due.failure().message);
    }
    const Result<std::string> home = find_home_directory(context);
    if (!home.ok()) {
        return refused(home.failure().message);
    }
    // Without the host's configuration the alarm would never be delivered.
    const std::string settings = host_settings_path(home.value());
    if (!is_regular_file(settings)) {
        return refused("no host configuration: there is no file \"" + settings + "\"");
    }
    // Reading waits until the checks that need no body have passed, so a bad ID or time is
    // reported without waiting for standard input.
    Result<std::string> raw = arriving_body(request, context);
    if (!raw.ok()) {
        return refused(raw.failure().message);
    }
    // The text is moved out of `raw`, which is why `raw` is not const; use `body` from here on.
    const Result<std::string> body = accept_reminder_body(std::move(raw.value()));
    if (!body.ok()) {
        return refused(body.failure().message);
    }
    // Only an argument passes through the shell's path conversion; input and files never do.
    if (request.positional_body) {
        if (const std::optional<MsysMangling> mangling = find_msys_mangling(body.value())) {
            return refused(mangled_explanation(body.value(), *mangling));
        }
    }
    const Result<std::string> folder = find_alarm_folder(context);
    if (!folder.ok()) {
        return refused(folder.failure().message);
    }
    // This is the first step that may change the disk, so failures from here on are reported as
    // `store_failed` and not as refusals.
    if (const Status made = ensure_directory(folder.value()); !made.ok()) {
        return store_failed("cannot make the alarm folder \"" + folder.value() +
                            "\": " + made.failure().message);
    }
    const std::string store = alarm_store_path(folder.value());
    // The values are matched by position: ID, due time, body, then the moment the alarm was set.
    const AlarmRecord record{request.id, format_utc(due.value()), body.value(), format_utc(now)};
    if (const Status stored = append_line(store, format_alarm_record(record)); !stored.ok()) {
        return store_failed("cannot store the alarm in \"" + store +
                            "\": " + stored.failure().message);
    }
    // Success writes to both streams: a sentence for people on standard output and a fixed-form
    // marker on standard error.
    return ToolOutcome{exit_success, "Alarm " + record.id + " is set for " + record.due + ".\n",
                       "NEW-ALARM-SCHEDULED " + record.id + " due " + record.due + "\n"};
}

}  // namespace vorn
