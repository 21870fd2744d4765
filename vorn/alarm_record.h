#pragma once
// One stored alarm and its line in the alarm store: a JSON object on a line of its own.

#include <optional>
#include <string>
#include <string_view>

namespace vorn {

/// An alarm as stored; the times are RFC 3339 texts in UTC.
struct AlarmRecord {
    std::string id;
    std::string due;
    std::string body;
    std::string created;
};

/// The store line of `record`, line feed included:
/// `{"id":"...","due":"...","body":"...","created":"..."}`.
std::string format_alarm_record(const AlarmRecord& record);

/// Reads a store line (without its line feed). Members may come in any order with blanks
/// between tokens; members other than the four are skipped. Nothing when the line is not such
/// an object of strings or lacks `id`, `due` or `body`.
std::optional<AlarmRecord> parse_alarm_record(std::string_view line);

}  // namespace vorn
