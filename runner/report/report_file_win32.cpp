// Report files and the host name on Windows.

#include "base/utf16.h"
#include "base/win32_headers.h"
#include "base/write_all_win32.h"
#include "runner/report/report_file.h"

namespace caserun {

namespace {

HANDLE create_new(const std::wstring& path) {
    // No security attributes: the handle is not inheritable.
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

PlatformResult<std::unique_ptr<ReportFile>> ReportFile::create(const std::string& target) {
    // The process id keeps runs in different processes off each other's temporary: target
    // "out.xml" in process 1234 gives "out.xml.1234.tmp", beside the target.
    std::string temporary = target + "." + std::to_string(GetCurrentProcessId()) + ".tmp";
    const std::wstring wide = utf8_to_wide(temporary);
    HANDLE handle = create_new(wide);
    // CREATE_NEW fails on an existing name, so a leftover with this name is deleted and creation
    // is tried once more. The error code is read before DeleteFileW can replace it.
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS &&
        DeleteFileW(wide.c_str())) {
        handle = create_new(wide);
    }
    if (handle == INVALID_HANDLE_VALUE)
        return err(PlatformError::last_os_error());
    return std::unique_ptr<ReportFile>(
        new ReportFile(reinterpret_cast<std::intptr_t>(handle), target, std::move(temporary)));
}

void ReportFile::close() {
    // -1 is INVALID_HANDLE_VALUE as an integer and marks a closed file, so a second call does
    // nothing.
    if (native_ != -1)
        CloseHandle(reinterpret_cast<HANDLE>(native_));
    native_ = -1;
}

void ReportFile::remove_temporary() {
    DeleteFileW(utf8_to_wide(temporary_).c_str());
}

PlatformResult<void> ReportFile::write_native(std::string_view bytes) {
    return write_all_to_handle(reinterpret_cast<HANDLE>(native_), bytes);
}

PlatformResult<void> ReportFile::close_and_rename() {
    const HANDLE handle = reinterpret_cast<HANDLE>(native_);
    // Cleared before CloseHandle, so that a later close() cannot close the same handle again, even
    // when this step fails.
    native_ = -1;
    // The handle was opened without delete sharing, so the rename needs it closed first.
    if (!CloseHandle(handle))
        return err(PlatformError::last_os_error());
    if (!MoveFileExW(utf8_to_wide(temporary_).c_str(), utf8_to_wide(target_).c_str(),
                     MOVEFILE_REPLACE_EXISTING)) {
        return err(PlatformError::last_os_error());
    }
    return {};
}

std::string host_name() {
    wchar_t name[256] = {};
    DWORD size = 256;
    // `size` goes in as the buffer's capacity and comes back as the length without the terminator.
    if (!GetComputerNameExW(ComputerNameDnsHostname, name, &size) || size == 0)
        return "localhost";
    return wide_to_utf8(std::wstring(name, size));
}

}  // namespace caserun
