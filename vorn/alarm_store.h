#pragma once
// The alarm store: where it is, and its lines, one JSON object per alarm on a line of its own.
//
// The home directory is `HOME`, else `USERPROFILE`, on every platform; a variable set to the
// empty text counts as unset. Shells of the MSYS family set `HOME` on Windows, and a user who
// points it elsewhere expects the tool to follow; `USERPROFILE` is what Windows itself sets.
// Alarms live in `DRELK_HOME`, else in the `drelk` folder of the home directory.

#include <optional>
#include <string>
#include <string_view>

#include "vorn/result.h"
#include "vorn/tool_context.h"

namespace vorn {

/// The home directory, or a refusal naming both variables.
Result<std::string> find_home_directory(const ToolContext& context);

/// The host configuration file that must exist: `<home>/.claude/settings.json`.
std::string host_settings_path(const std::string& home);

/// The folder that holds the alarm store.
Result<std::string> find_alarm_folder(const ToolContext& context);

/// The alarm store inside `folder`: one JSON record per line.
std::string alarm_store_path(const std::string& folder);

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
