/*
 * Sends bytes to the standard descriptors directly, bypassing stdio buffers; the caller handles
 * locking.
 */
#include <unistd.h>

#include "base/std_streams.h"
#include "base/write_all_posix.h"

namespace caserun {

PlatformResult<void> write_std_stream_unlocked(StdStream stream, std::string_view bytes) {
    return write_all_to_fd(stream == StdStream::output ? STDOUT_FILENO : STDERR_FILENO, bytes);
}

}  // namespace caserun
