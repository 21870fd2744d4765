#pragma once
// The environment handed to a POSIX tool.

#include <string>
#include <vector>

#include "base/platform_error.h"
#include "launcher/launch_description.h"

namespace caserun {

/// One `NAME=value` string per variable of `variables`, in its order; a NUL in a name or a
/// value is refused with "nul byte found in provided data".
PlatformResult<std::vector<std::string>> environment_strings(const EnvironmentOverrides& variables);

}  // namespace caserun
