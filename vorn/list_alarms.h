#pragma once
// `vorn list-alarms`: prints the stored alarms.

#include <string>
#include <vector>

#include "vorn/tool_context.h"

namespace vorn {

/// Prints one line per stored alarm, earliest due first (alarms due at the same time keep
/// their stored order): the ID, two blanks, the due time, two blanks and the first line of the
/// body with control characters shown as "?". A missing store lists nothing. Lines that are not
/// alarm records are reported on standard error and make the exit code `exit_store_failed`.
ToolOutcome run_list_alarms(const std::vector<std::string>& arguments, const ToolContext& context);

}  // namespace vorn
