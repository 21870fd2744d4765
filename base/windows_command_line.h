#pragma once
// The command line a Windows tool receives.

#include <string>
#include <string_view>
#include <vector>

#include "base/platform_error.h"

namespace caserun {

/// The program between double quotes exactly as written, then each argument after one blank:
/// enclosed in double quotes when it is empty or holds a blank or a tab, with n backslashes
/// before a double quote written as 2n+1 and, when enclosed, the backslashes at its end
/// doubled. The terminating NUL is the string's own. A NUL in the program or an argument is
/// refused with "nul byte found in provided data".
PlatformResult<std::wstring> build_command_line(std::wstring_view program,
                                                const std::vector<std::string>& arguments);

}  // namespace caserun
