#include <algorithm>

#include "base/wide_path_win32.h"
#include "base/win32_headers.h"
#include "base/write_all.h"
#include "scratch/file_ops.h"

namespace caserun {

PlatformResult<void> create_directory(const std::string& path, DirectoryAccess /*access*/) {
    if (!CreateDirectoryW(wide_file_path(path).c_str(), nullptr)) {
        return err(PlatformError::last_os_error());
    }
    return {};
}

bool is_directory(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(wide_file_path(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

namespace {

// Cuts an opened file to nothing. Setting the allocation size releases the clusters as well;
// where a file system refuses that, the end of file is moved instead.
PlatformResult<void> truncate_to_nothing(HANDLE file) {
    FILE_ALLOCATION_INFO allocation{};
    if (SetFileInformationByHandle(file, FileAllocationInfo, &allocation, sizeof allocation)) {
        return {};
    }
    FILE_END_OF_FILE_INFO end_of_file{};
    if (SetFileInformationByHandle(file, FileEndOfFileInfo, &end_of_file, sizeof end_of_file)) {
        return {};
    }
    return err(PlatformError::last_os_error());
}

PlatformResult<void> fill(HANDLE file, std::string_view bytes) {
    return write_whole_buffer(bytes, [file](std::string_view rest) -> PlatformResult<std::size_t> {
        const auto size = static_cast<DWORD>(std::min<std::size_t>(rest.size(), MAXDWORD));
        DWORD written = 0;
        if (!WriteFile(file, rest.data(), size, &written, nullptr)) {
            return err(PlatformError::last_os_error());
        }
        return static_cast<std::size_t>(written);
    });
}

}  // namespace

PlatformResult<void> write_file(const std::string& path, std::string_view bytes) {
    // OPEN_ALWAYS rather than CREATE_ALWAYS: an existing file keeps its attributes, and a
    // hidden or system file is not refused. No security attributes: the handle is never
    // inherited by a tool started meanwhile.
    const HANDLE file = CreateFileW(wide_file_path(path).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return err(PlatformError::last_os_error());
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    PlatformResult<void> result = existed ? truncate_to_nothing(file) : PlatformResult<void>();
    if (result)
        result = fill(file, bytes);
    CloseHandle(file);
    return result;
}

PlatformResult<void> write_new_file(const std::string& path, std::string_view bytes,
                                    bool /*executable*/) {
    const HANDLE file = CreateFileW(wide_file_path(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return err(PlatformError::last_os_error());
    PlatformResult<void> written =
        write_whole_buffer(bytes, [file](std::string_view rest) -> PlatformResult<std::size_t> {
            const auto size = static_cast<DWORD>(std::min<std::size_t>(rest.size(), MAXDWORD));
            DWORD count = 0;
            if (!WriteFile(file, rest.data(), size, &count, nullptr))
                return err(PlatformError::last_os_error());
            return static_cast<std::size_t>(count);
        });
    CloseHandle(file);
    return written;
}

}  // namespace caserun
