#pragma once
// The directories a process finds itself in: the system temporary directory and the current
// directory, and a path made absolute against the latter.

#include <string>

#include "base/platform_error.h"

namespace caserun {

/// The system temporary directory as an absolute path, asked for afresh at each call.
/// Windows: `GetTempPath2W` when kernel32 exports it (looked up once, at first use), else
/// `GetTempPathW`; the answer ends in `\`. POSIX: `TMPDIR` when set and not empty, else
/// "/tmp". A relative answer is joined onto the current directory; when that cannot be read,
/// its error is returned.
PlatformResult<std::string> system_temp_dir();

/// The current directory as an absolute path.
PlatformResult<std::string> current_directory();

/// `path` as an absolute path: a relative one is joined onto the current directory (Windows: a
/// path from the root keeps the current drive only); when that cannot be read, its error.
PlatformResult<std::string> absolute_path_of(std::string path);

}  // namespace caserun
