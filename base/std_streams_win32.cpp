/*
 * Looks the standard handle up on each write, so a later SetStdHandle takes effect.
 */
#include "base/std_streams.h"
#include "base/write_all_win32.h"

namespace caserun {

PlatformResult<void> write_std_stream_unlocked(StdStream stream, std::string_view bytes) {
    return write_all_to_handle(
        GetStdHandle(stream == StdStream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE), bytes);
}

}  // namespace caserun
