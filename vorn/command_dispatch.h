#pragma once
// The tool's top level: picks the command named by the first argument.

#include <string>
#include <vector>

#include "vorn/tool_context.h"

namespace vorn {

/// Runs the command line `arguments` (program name left out): `new-alarm`, `list-alarms`,
/// `help`, `--help` or `-h`. Anything else, or nothing, prints the usage on standard error
/// and exits with `exit_refused`.
ToolOutcome run_vorn(const std::vector<std::string>& arguments, const ToolContext& context);

}  // namespace vorn
