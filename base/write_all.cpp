/*
 * Repeats partial writes until a buffer is used up, and serialises writers to each standard stream
 * with one mutex per stream.
 */
#include "base/write_all.h"

#include <algorithm>
#include <utility>

namespace caserun {

PlatformResult<void> write_whole_buffer(std::string_view bytes, const WriteSome& write_some) {
    while (!bytes.empty()) {
        PlatformResult<std::size_t> written = write_some(bytes);
        if (!written) {
            if (written.error().kind() == ErrorKind::Interrupted)
                continue;
            return err(std::move(written).error());
        }
        if (*written == 0) {
            return err(PlatformError::fixed(ErrorKind::WriteZero, "failed to write whole buffer"));
        }
        // Clamped because removing more than the view holds is undefined behaviour.
        bytes.remove_prefix(std::min(*written, bytes.size()));
    }
    return {};
}

std::mutex& std_stream_lock(StdStream stream) {
    // Built on first use, so static initialisers elsewhere can lock too.
    static std::mutex output_lock;
    static std::mutex error_lock;
    return stream == StdStream::output ? output_lock : error_lock;
}

PlatformResult<void> write_std_stream(StdStream stream, std::string_view bytes) {
    // The mutex is not recursive: a thread already holding it must not call this.
    const std::lock_guard<std::mutex> guard(std_stream_lock(stream));
    return write_all_to_std_stream(stream, bytes);
}

}  // namespace caserun
