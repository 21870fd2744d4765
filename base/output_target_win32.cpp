// Targets on Windows. A device name (NUL, CON, ...) opens as a character device; a named pipe
// as a pipe; a reparse point (a symbolic link) is looked at, never followed.

#include <algorithm>

#include "base/output_target.h"
#include "base/utf16.h"
#include "base/win32_headers.h"
#include "base/write_all.h"

namespace caserun {

namespace {

// OPEN_EXISTING fails on a missing path instead of creating it. Sharing all three modes keeps this
// handle from blocking others that read, write or delete the file. The caller's flags decide
// whether a link is opened itself or followed.
HANDLE open_existing(const std::string& path, DWORD flags) {
    // No security attributes: the handle is not inheritable.
    return CreateFileW(utf8_to_wide(path).c_str(), GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, flags, nullptr);
}

}  // namespace

OutputTarget output_target(const std::string& path) {
    const HANDLE handle = open_existing(path, FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle == INVALID_HANDLE_VALUE)
        return OutputTarget::missing;
    const DWORD type = GetFileType(handle);
    FILE_ATTRIBUTE_TAG_INFO tag{};
    // A link opened as itself is also of type FILE_TYPE_DISK, so the type alone cannot tell it
    // from a regular file. If the query fails, the type decides.
    const bool link =
        GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) &&
        (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    CloseHandle(handle);
    // NUL gives FILE_TYPE_CHAR and a file link gives FILE_TYPE_DISK with `link` true; both end as
    // in_place.
    return type == FILE_TYPE_DISK && !link ? OutputTarget::regular_file : OutputTarget::in_place;
}

PlatformResult<void> write_in_place(const std::string& path, std::string_view bytes) {
    // Opened without FILE_FLAG_OPEN_REPARSE_POINT, so a link leads to its target. The new handle's
    // position is 0, which is where SetEndOfFile cuts a disk file; pipes and devices skip that
    // step.
    const HANDLE handle = open_existing(path, FILE_ATTRIBUTE_NORMAL);
    if (handle == INVALID_HANDLE_VALUE)
        return err(PlatformError::last_os_error());
    // A file behind a link holds the new document alone.
    if (GetFileType(handle) == FILE_TYPE_DISK && !SetEndOfFile(handle)) {
        const PlatformError error = PlatformError::last_os_error();
        CloseHandle(handle);
        return err(error);
    }
    PlatformResult<void> written =
        write_whole_buffer(bytes, [handle](std::string_view rest) -> PlatformResult<std::size_t> {
            // WriteFile takes a 32-bit size. A plain cast would turn 4294967296 remaining bytes
            // into 0; the minimum offers 4294967295 instead, and the count returned tells how many
            // were taken.
            const auto size = static_cast<DWORD>(std::min<std::size_t>(rest.size(), MAXDWORD));
            DWORD count = 0;
            if (!WriteFile(handle, rest.data(), size, &count, nullptr))
                return err(PlatformError::last_os_error());
            return static_cast<std::size_t>(count);
        });
    CloseHandle(handle);
    return written;
}

PlatformResult<bool> touch_status_file(const std::string& path) {
    // The right to write attributes is enough to create the file and, further down, to set its
    // time; no content can be written through this handle.
    HANDLE file = CreateFileW(utf8_to_wide(path).c_str(), FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return true;
    }
    // Only an existing file leads on to the second open; a missing directory or refused access
    // ends here.
    if (GetLastError() != ERROR_FILE_EXISTS)
        return err(PlatformError::last_os_error());
    // This open follows a link, so the time is set on the link's target.
    file = CreateFileW(utf8_to_wide(path).c_str(), FILE_WRITE_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return err(PlatformError::last_os_error());
    // Stays TRUE for a pipe or device, which succeeds without a time being set.
    BOOL stamped = TRUE;
    if (GetFileType(file) == FILE_TYPE_DISK) {
        FILETIME now{};
        GetSystemTimeAsFileTime(&now);
        // The null pointers leave the creation and last access times alone; only the last write
        // time moves.
        stamped = SetFileTime(file, nullptr, nullptr, &now);
    }
    // Read before CloseHandle can change it, and used only when SetFileTime failed.
    const PlatformError stamp_error = PlatformError::last_os_error();
    CloseHandle(file);
    if (!stamped)
        return err(stamp_error);
    return false;
}

}  // namespace caserun
