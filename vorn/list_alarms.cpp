/*
 * Turns the alarm store into a listing: it finds the folder, reads the store into memory, parses
 * it line by line, sorts the records and formats them. A line that does not parse adds a message
 * and sets the failing exit code, yet the good records are still listed. Stored text goes through
 * `shown` on its way to standard output.
 */
#include "vorn/list_alarms.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>

#include "vorn/alarm_store.h"
#include "vorn/help_text.h"
#include "vorn/json_text.h"
#include "vorn/system.h"

namespace vorn {

namespace {

constexpr std::string_view prefix = "vorn list-alarms: ";

// Text as a terminal may show it: control characters could move the cursor or change
// colours, so they are replaced.
std::string shown(std::string_view text) {
    std::string shown(text);
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = '?';
        }
    }
    return shown;
}

std::string_view first_line(std::string_view body) {
    // Without a newline `find` gives `npos` and the whole body is the line. A trailing CR is
    // dropped, as it would otherwise show up as `?`.
    std::string_view line = body.substr(0, body.find('\n'));
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

}  // namespace

ToolOutcome run_list_alarms(const std::vector<std::string>& arguments, const ToolContext& context) {
    if (!arguments.empty()) {
        if (arguments[0] == "--help" || arguments[0] == "-h") {
            return ToolOutcome{exit_success, std::string(help_text()), ""};
        }
        return ToolOutcome{exit_refused, "",
                           std::string(prefix) + "unexpected argument " +
                               quoted_for_display(arguments[0]) + "\n" + std::string(usage_text())};
    }
    const Result<std::string> folder = find_alarm_folder(context);
    if (!folder.ok()) {
        return ToolOutcome{exit_refused, "", std::string(prefix) + folder.failure().message + "\n"};
    }
    const std::string store = alarm_store_path(folder.value());
    // Tested before reading, so that a store not yet created is an empty list and not a read
    // failure.
    if (!is_regular_file(store)) {
        return ToolOutcome{};
    }
    const Result<std::string> content = read_file(store, std::numeric_limits<std::size_t>::max());
    if (!content.ok()) {
        return ToolOutcome{exit_store_failed, "",
                           std::string(prefix) + "cannot read \"" + store +
                               "\": " + content.failure().message + "\n"};
    }
    ToolOutcome outcome;
    std::vector<AlarmRecord> alarms;
    // The views below point into `content`, which must outlive the loop.
    std::string_view rest = content.value();
    for (std::size_t line_number = 1; !rest.empty(); ++line_number) {
        // With no newline left, `npos` is capped at the size. For `a\nb` the first pass takes `a`
        // and drops 2 bytes; the second takes `b`, and `end + 1` is capped from 2 to 1.
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        // Blank lines are skipped but still counted, so reported numbers match the file.
        if (line.empty()) {
            continue;
        }
        if (std::optional<AlarmRecord> alarm = parse_alarm_record(line)) {
            alarms.push_back(std::move(*alarm));
        } else {
            outcome.exit_code = exit_store_failed;
            outcome.standard_error += std::string(prefix) + "line " + std::to_string(line_number) +
                                      " of \"" + store + "\" is not an alarm record\n";
        }
    }
    // Due times are compared as stored, so their format must sort in the same order as the times
    // themselves.
    std::stable_sort(alarms.begin(), alarms.end(),
                     [](const AlarmRecord& a, const AlarmRecord& b) { return a.due < b.due; });
    for (const AlarmRecord& alarm : alarms) {
        outcome.standard_output +=
            shown(alarm.id) + "  " + shown(alarm.due) + "  " + shown(first_line(alarm.body)) + "\n";
    }
    return outcome;
}

}  // namespace vorn
