// Output files on Windows. No handle gets security attributes: none is inheritable, so tools
// started concurrently never hold one open.

#include "base/output_file.h"
#include "base/utf16.h"
#include "base/win32_headers.h"
#include "base/write_all_win32.h"

namespace caserun {

namespace {

PlatformResult<HANDLE> create_file(const std::string& path, DWORD access, DWORD share,
                                   DWORD disposition) {
    const HANDLE handle = CreateFileW(utf8_to_wide(path).c_str(), access, share, nullptr,
                                      disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileW signals failure with INVALID_HANDLE_VALUE, not null, so a null test would let a
    // failed open through as a handle.
    if (handle == INVALID_HANDLE_VALUE)
        return err(PlatformError::last_os_error());
    return handle;
}

}  // namespace

PlatformResult<OutputFile> OutputFile::create(const std::string& path) {
    // CREATE_ALWAYS empties a file that already exists. Deletion is not shared, so the file cannot
    // be renamed or deleted by path until this handle is closed.
    PlatformResult<HANDLE> handle =
        create_file(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS);
    if (!handle)
        return err(std::move(handle).error());
    return OutputFile(reinterpret_cast<std::intptr_t>(*handle));
}

PlatformResult<OutputFile> OutputFile::create_exclusive(const std::string& path) {
    // CREATE_NEW tests and creates in one step: of two processes racing for the same path, one
    // gets the file and the other an error. No second writer can open it while this handle is
    // open.
    PlatformResult<HANDLE> handle = create_file(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW);
    if (!handle)
        return err(std::move(handle).error());
    return OutputFile(reinterpret_cast<std::intptr_t>(*handle));
}

PlatformResult<void> OutputFile::write(std::string_view bytes) {
    return write_all_to_handle(reinterpret_cast<HANDLE>(native_), bytes);
}

PlatformResult<void> OutputFile::close() {
    if (native_ == -1)
        return {};
    const HANDLE handle = reinterpret_cast<HANDLE>(native_);
    // Cleared before the handle is closed, so a second call does nothing even if CloseHandle
    // fails, and cannot close a later handle given the same value.
    native_ = -1;
    if (!CloseHandle(handle))
        return err(PlatformError::last_os_error());
    return {};
}

PlatformResult<void> rename_onto(const std::string& from, const std::string& to) {
    // Without MOVEFILE_COPY_ALLOWED, a move to another volume fails instead of turning into a
    // copy.
    if (!MoveFileExW(utf8_to_wide(from).c_str(), utf8_to_wide(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING)) {
        return err(PlatformError::last_os_error());
    }
    return {};
}

PlatformResult<void> remove_file(const std::string& path) {
    // A file that is already gone counts as removed; a missing parent directory
    // (ERROR_PATH_NOT_FOUND) is still an error.
    if (!DeleteFileW(utf8_to_wide(path).c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
        return err(PlatformError::last_os_error());
    return {};
}

}  // namespace caserun
