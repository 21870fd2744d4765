#pragma once
// The process's standard output and error as the runner writes them: unbuffered, whole byte
// strings, each stream behind one process-wide lock.

#include <mutex>
#include <string_view>

#include "base/platform_error.h"

namespace caserun {

/// Standard output or standard error.
enum class StdStream { output, error };

/// The lock that keeps writes to `stream` whole. The abort hook takes the error lock before
/// the output lock and never gives them back.
std::mutex& std_stream_lock(StdStream stream);

/// Writes all of `bytes` to the stream's operating-system handle, without taking its lock.
PlatformResult<void> write_std_stream_unlocked(StdStream stream, std::string_view bytes);

/// Writes all of `bytes` to the stream under its lock.
PlatformResult<void> write_std_stream(StdStream stream, std::string_view bytes);

}  // namespace caserun
