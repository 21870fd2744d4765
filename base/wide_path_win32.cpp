/*
 * Converts UTF-8 paths to UTF-16 for file calls, resolving long ones to absolute form before
 * adding the verbatim prefix.
 */
#include "base/wide_path_win32.h"

#include "base/utf16.h"
#include "base/win32_headers.h"

namespace caserun {

namespace {

// `CreateDirectoryW` refuses from 248 units on, the other calls from 260.
constexpr std::size_t classic_limit = MAX_PATH - 12;

bool has_verbatim_or_device_prefix(std::wstring_view path) {
    return path.size() >= 4 && path[0] == L'\\' && path[1] == L'\\' &&
           (path[2] == L'?' || path[2] == L'.') && path[3] == L'\\';
}

std::wstring full_path(const std::wstring& path) {
    std::wstring full(path.size() + MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0)
            return path;
        // Success gives the length without the terminator, a short buffer the size needed with it,
        // so the loop grows the buffer and asks again.
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);
    }
}

}  // namespace

std::wstring verbatim_path(std::wstring_view path) {
    if (has_verbatim_or_device_prefix(path))
        return std::wstring(path);
    // Windows does not normalise verbatim paths, so `.`, `..` and `/` must be resolved before the
    // prefix goes on.
    const std::wstring full = full_path(std::wstring(path));
    if (full.size() >= 2 && full[0] == L'\\' && full[1] == L'\\') {
        // `\\server\share\a` becomes `\\?\UNC\server\share\a`.
        return L"\\\\?\\UNC\\" + full.substr(2);
    }
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\')
        return L"\\\\?\\" + full;
    // A relative path that could not be resolved also ends here, unprefixed.
    return full;
}

std::wstring wide_file_path(std::string_view path) {
    std::wstring wide = utf8_to_wide(path);
    if (wide.size() < classic_limit || has_verbatim_or_device_prefix(wide))
        return wide;
    return verbatim_path(wide);
}

}  // namespace caserun
