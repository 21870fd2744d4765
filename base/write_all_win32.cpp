#include "base/write_all_win32.h"

#include <cstddef>

namespace caserun {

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
            return err(PlatformError::fixed(ErrorKind::WriteZero, "failed to write whole buffer"));
        }
        bytes.remove_prefix(written);
    }
    return {};
}

}  // namespace caserun
