#include "base/write_all_win32.h"

#include <cstddef>

#include "base/write_all.h"

namespace caserun {
namespace {

bool is_non_blocking_pipe(HANDLE handle) {
    DWORD state = 0;
    return GetFileType(handle) == FILE_TYPE_PIPE &&
           GetNamedPipeHandleStateW(handle, &state, nullptr, nullptr, nullptr, nullptr, 0) &&
           (state & PIPE_NOWAIT) != 0;
}

}  // namespace

PlatformResult<void> write_all_to_handle(HANDLE handle, std::string_view bytes) {
    // `WriteFile` takes a 32-bit count; a console also refuses very large single writes.
    constexpr std::size_t max_chunk = 1u << 30;
    while (!bytes.empty()) {
        const std::size_t chunk = bytes.size() < max_chunk ? bytes.size() : max_chunk;
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(chunk), &written, nullptr)) {
            return err(PlatformError::last_os_error());
        }
        if (written == 0) {
            // A pipe in non-blocking mode (set by whoever shares it) takes nothing while it is
            // full, and says so with success; wait a little for its reader.
            if (is_non_blocking_pipe(handle)) {
                Sleep(1);
                continue;
            }
            return err(PlatformError::fixed(ErrorKind::WriteZero, "failed to write whole buffer"));
        }
        bytes.remove_prefix(written);
    }
    return {};
}

PlatformResult<void> write_all_to_std_stream(StdStream stream, std::string_view bytes) {
    return write_all_to_handle(
        GetStdHandle(stream == StdStream::output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE), bytes);
}

}  // namespace caserun
