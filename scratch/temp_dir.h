#pragma once
// The system temporary directory, under which scratch directories are made.

#include <string>

#include "base/platform_error.h"

namespace caserun {

/// The system temporary directory as an absolute path, asked for afresh at each call.
/// Windows: `GetTempPath2W` when kernel32 exports it (looked up once, at first use), else
/// `GetTempPathW`; the answer ends in `\`. POSIX: `TMPDIR` when set and not empty, else
/// "/tmp". A relative answer is joined onto the current directory; when that cannot be read,
/// its error is returned.
PlatformResult<std::string> system_temp_dir();

}  // namespace caserun
