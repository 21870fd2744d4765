#pragma once
// Writing whole byte strings to a Windows file handle; used by every unbuffered output we own.

#include <string_view>

#include "base/platform_error.h"
#include "base/win32_headers.h"

namespace caserun {

/// Writes all of `bytes` to `handle` with `WriteFile`, as they are: no text-mode translation,
/// no code-page conversion. A pipe in non-blocking mode that takes nothing is waited for; any
/// other write of zero bytes fails with `WriteZero`.
PlatformResult<void> write_all_to_handle(HANDLE handle, std::string_view bytes);

}  // namespace caserun
