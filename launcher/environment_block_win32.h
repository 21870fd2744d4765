#pragma once
// The environment block a Windows tool receives.

#include <string>

#include "base/platform_error.h"
#include "launcher/launch_description.h"

namespace caserun {

/// For each variable of `variables`, in its order, `NAME=value` and a NUL, then one more NUL;
/// two NULs when there is none. The string holds every NUL of the block. A NUL inside a name
/// or a value is refused with "nul byte found in provided data".
PlatformResult<std::wstring> build_environment_block(const EnvironmentOverrides& variables);

}  // namespace caserun
