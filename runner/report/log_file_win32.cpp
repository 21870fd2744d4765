// The log file's handle on Windows.

#include "base/utf16.h"
#include "base/write_all_win32.h"
#include "runner/report/log_file.h"

namespace caserun {

PlatformResult<std::unique_ptr<LogFile>> LogFile::create(const std::string& path) {
    // No security attributes: the handle is not inheritable, so concurrently started tools
    // never hold the log open.
    const std::wstring wide = utf8_to_wide(path);
    const HANDLE handle =
        CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return err(PlatformError::last_os_error());
    return std::unique_ptr<LogFile>(new LogFile(reinterpret_cast<std::intptr_t>(handle)));
}

LogFile::~LogFile() {
    CloseHandle(reinterpret_cast<HANDLE>(native_));
}

PlatformResult<void> LogFile::write(std::string_view bytes) {
    return write_all_to_handle(reinterpret_cast<HANDLE>(native_), bytes);
}

}  // namespace caserun
