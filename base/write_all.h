#pragma once
// Writing whole byte strings: the loop that hands a buffer to a platform write call one piece
// at a time, and the process's standard output and error as the runner writes them:
// unbuffered, whole byte strings, each stream behind one process-wide lock.

#include <cstddef>
#include <functional>
#include <mutex>
#include <string_view>

#include "base/platform_error.h"

namespace caserun {

/// One write call: how many leading bytes of its argument it took, or its error.
using WriteSome = std::function<PlatformResult<std::size_t>(std::string_view bytes)>;

/// Passes `bytes` to `write_some` until all are taken. A failure of kind `Interrupted` is
/// retried; a call that takes no byte fails with `WriteZero` "failed to write whole buffer";
/// any other failure is returned as it is.
PlatformResult<void> write_whole_buffer(std::string_view bytes, const WriteSome& write_some);

/// Standard output or standard error.
enum class StdStream { output, error };

/// The lock that keeps writes to `stream` whole. The abort hook takes the error lock before
/// the output lock and never gives them back.
std::mutex& std_stream_lock(StdStream stream);

/// Writes all of `bytes` to the stream under its lock.
PlatformResult<void> write_std_stream(StdStream stream, std::string_view bytes);

/// Writes all of `bytes` to the operating-system handle of `stream` (`write_all_to_fd` on
/// POSIX, `write_all_to_handle` on Windows), without taking the stream's lock.
PlatformResult<void> write_all_to_std_stream(StdStream stream, std::string_view bytes);

}  // namespace caserun
