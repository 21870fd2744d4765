#pragma once
// `vorn new-alarm`: checks a new alarm and appends it to the alarm store.

#include <string>
#include <vector>

#include "vorn/tool_context.h"

namespace vorn {

/// Runs `new-alarm` with the arguments that follow it. A refused request writes
/// "NEW-ALARM-INVALID: " and the reason on standard error, exits with `exit_refused` and
/// changes nothing; a store that cannot be written gives "NEW-ALARM-FAILED: " and
/// `exit_store_failed`. An accepted alarm gives "NEW-ALARM-SCHEDULED <id> due <time>".
ToolOutcome run_new_alarm(const std::vector<std::string>& arguments, const ToolContext& context);

}  // namespace vorn
