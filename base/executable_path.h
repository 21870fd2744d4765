#pragma once
// Where the running executable lies: the tool lookup's fallback, the settings of an installed
// suite, and argument 0 of an empty Windows command line all start from it.

#include <optional>
#include <string>

namespace caserun {

/// The running executable's full path (`GetModuleFileNameW`, `/proc/self/exe` read once per
/// process), or nothing when the platform cannot tell.
std::optional<std::string> own_executable_path();

}  // namespace caserun
