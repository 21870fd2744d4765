#pragma once
// Writing whole byte strings to a POSIX descriptor; used by every unbuffered output we own.

#include <string_view>

#include "base/platform_error.h"

namespace caserun {

/// Writes all of `bytes` to `fd`, retrying after `EINTR` and after partial writes, and waiting
/// (`poll`) whenever a non-blocking descriptor takes nothing (`EAGAIN`). A write
/// error (`EPIPE`, `ENOSPC`, ...) comes back as a platform error; a write of zero bytes as
/// `WriteZero`.
PlatformResult<void> write_all_to_fd(int fd, std::string_view bytes);

}  // namespace caserun
