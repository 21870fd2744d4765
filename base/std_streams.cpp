/*
 * Serialises writes to standard output and error with one lock per stream. A caller that already
 * holds a stream's lock must use the unlocked function, because std::mutex cannot be locked twice
 * by one thread.
 */
#include "base/std_streams.h"

#include "base/write_all.h"

namespace caserun {

std::mutex& std_stream_lock(StdStream stream) {
    static std::mutex output_lock;
    static std::mutex error_lock;
    return stream == StdStream::output ? output_lock : error_lock;
}

PlatformResult<void> write_std_stream_unlocked(StdStream stream, std::string_view bytes) {
    return write_all_to_std_stream(stream, bytes);
}

PlatformResult<void> write_std_stream(StdStream stream, std::string_view bytes) {
    const std::lock_guard<std::mutex> guard(std_stream_lock(stream));
    return write_std_stream_unlocked(stream, bytes);
}

}  // namespace caserun
