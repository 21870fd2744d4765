#pragma once
// What stands where a report or an engine's status file goes. Only a regular file, or no
// file, may be replaced by a file of ours; anything else (a device such as /dev/null or NUL, a
// FIFO, a link, the process's own /dev/stdout) belongs to someone else and is written where it
// stands, never removed or renamed over.

#include <string>
#include <string_view>

#include "base/platform_error.h"

namespace caserun {

enum class OutputTarget {
    /// Nothing stands there.
    missing,
    /// A regular file (not a link to one).
    regular_file,
    /// Anything else: written in place.
    in_place,
};

/// What stands at `path`, links not followed. A path that cannot be looked at counts as
/// missing, so that creating the file there gives the error it always gave.
OutputTarget output_target(const std::string& path);

/// Writes `bytes` to the in-place target `path` in one go: opened without creating it and
/// without blocking (POSIX: a FIFO without a reader is an error), a regular file behind a
/// link cut to nothing first unless it is this process's own standard output or error (then
/// the bytes follow what is there), then closed.
PlatformResult<void> write_in_place(const std::string& path, std::string_view bytes);

/// An engine's status file at `path`: created as an empty regular file when nothing stands
/// there (true), else opened without blocking and, when it is a regular file, given the
/// current time (false). A FIFO without a reader is an error, never a wait.
PlatformResult<bool> touch_status_file(const std::string& path);

}  // namespace caserun
