/*
 * Asks Windows for the path of the process's main module, doubling the buffer until the result
 * fits.
 */
#include "base/executable_path.h"
#include "base/utf16.h"
#include "base/win32_headers.h"

namespace caserun {

std::optional<std::string> own_executable_path() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return std::nullopt;
        // A path that fills the buffer has been cut short.
        if (length < path.size()) {
            path.resize(length);
            return wide_to_utf8(path);
        }
        // Starting from 260, the sizes double to 16640 and then 33280, the last one tried before
        // giving up.
        if (path.size() >= 32768)
            return std::nullopt;
        path.resize(path.size() * 2);
    }
}

}  // namespace caserun
