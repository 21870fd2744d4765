/*
 * Turns a Windows error code into readable UTF-8 by letting the system allocate a UTF-16 message,
 * converting it, then freeing the buffer and trimming the result.
 */
#include "vorn/windows_error_win32.h"

#include "vorn/wide_text_win32.h"
#include "vorn/win32_headers.h"

namespace vorn {

std::string windows_error_text(unsigned long code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (length != 0 && buffer != nullptr) {
        text = narrow_from_wide(std::wstring_view(buffer, length));
    }
    // The converted text is a separate string by now; after a failed call the buffer is still
    // null, which LocalFree accepts.
    LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                             text.back() == '.')) {
        text.pop_back();
    }
    if (text.empty()) {
        return "Windows error " + std::to_string(code);
    }
    return text;
}

Failure last_windows_error() {
    // The code is read before the message lookup, whose own system calls could replace it.
    return Failure{windows_error_text(GetLastError())};
}

}  // namespace vorn
