#pragma once
// Where the tool finds the host configuration and keeps its alarms.
//
// The home directory is `HOME`, else `USERPROFILE`, on every platform; a variable set to the
// empty text counts as unset. Shells of the MSYS family set `HOME` on Windows, and a user who
// points it elsewhere expects the tool to follow; `USERPROFILE` is what Windows itself sets.
// Alarms live in `DRELK_HOME`, else in the `drelk` folder of the home directory.

#include <string>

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

}  // namespace vorn
