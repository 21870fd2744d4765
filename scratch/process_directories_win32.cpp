/*
 * Asks Windows for the temporary and current directories as UTF-16 and returns them as UTF-8. Both
 * queries share one loop that grows the buffer until the answer fits. The temporary directory also
 * passes through absolute_path_of, which completes a relative path from the current directory.
 */
#include "base/path_text.h"
#include "base/utf16.h"
#include "base/win32_headers.h"
#include "scratch/process_directories.h"

namespace caserun {

namespace {

using GetTempPathFunction = DWORD(WINAPI*)(DWORD length, LPWSTR buffer);

// `GetTempPath2W` gives processes running as SYSTEM a private folder; systems before
// Windows 11 lack it.
GetTempPathFunction find_get_temp_path() {
    if (const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll")) {
        if (const FARPROC found = GetProcAddress(kernel32, "GetTempPath2W")) {
            return reinterpret_cast<GetTempPathFunction>(reinterpret_cast<void (*)()>(found));
        }
    }
    return &GetTempPathW;
}

// Calls a "length, buffer" query until the buffer is large enough.
template <class Query>
PlatformResult<std::wstring> query_text(Query query) {
    std::wstring buffer(MAX_PATH + 1, L'\0');
    for (;;) {
        const DWORD length = query(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0)
            return err(PlatformError::last_os_error());
        // On success the length excludes the terminator, so it is below the buffer size; a short
        // buffer yields the size needed, terminator included. A 300-character path answers 301 to
        // the first 261-unit buffer, then 300 to the resized one.
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(length);
    }
}

}  // namespace

PlatformResult<std::string> system_temp_dir() {
    // Looked up once, on the first call.
    static const GetTempPathFunction get_temp_path = find_get_temp_path();
    PlatformResult<std::wstring> temp = query_text(get_temp_path);
    if (!temp)
        return err(std::move(temp).error());
    return absolute_path_of(wide_to_utf8(*temp));
}

PlatformResult<std::string> current_directory() {
    PlatformResult<std::wstring> current = query_text(&GetCurrentDirectoryW);
    if (!current)
        return err(std::move(current).error());
    return wide_to_utf8(*current);
}

PlatformResult<std::string> absolute_path_of(std::string base) {
    if (is_absolute_path(base))
        return base;
    PlatformResult<std::wstring> current = query_text(&GetCurrentDirectoryW);
    if (!current)
        return err(std::move(current).error());
    const std::string directory = wide_to_utf8(*current);
    // A path from the root ("\Temp") keeps the current drive only.
    if (!base.empty() && (base.front() == '\\' || base.front() == '/') && directory.size() >= 2 &&
        directory[1] == ':') {
        // With C:\work as current directory, \Temp becomes C:\Temp; a current directory without a
        // drive letter, such as a network share, takes the join below.
        return directory.substr(0, 2) + base;
    }
    return join_path(directory, base);
}

}  // namespace caserun
