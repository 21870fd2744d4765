// Output files on Windows.

#include "base/output_file.h"
#include "base/utf16.h"
#include "base/win32_headers.h"

namespace caserun {

PlatformResult<void> touch_file(const std::string& path) {
    const HANDLE file = CreateFileW(utf8_to_wide(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return err(PlatformError::last_os_error());
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const BOOL stamped = SetFileTime(file, nullptr, nullptr, &now);
    const PlatformError stamp_error = PlatformError::last_os_error();
    CloseHandle(file);
    if (!stamped)
        return err(stamp_error);
    return {};
}

PlatformResult<void> remove_file(const std::string& path) {
    if (!DeleteFileW(utf8_to_wide(path).c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
        return err(PlatformError::last_os_error());
    return {};
}

}  // namespace caserun
