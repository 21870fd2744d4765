#include "base/utf16.h"
#include "base/win32_headers.h"
#include "launcher/tool_lookup.h"

namespace caserun {

const PathStyle& platform_path_style() {
    return windows_path_style;
}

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
        if (path.size() >= 32768)
            return std::nullopt;
        path.resize(path.size() * 2);
    }
}

PathKind path_kind(const std::string& path) {
    // Opening the path, rather than asking for its attributes, follows links to their target.
    const HANDLE file = CreateFileW(utf8_to_wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return PathKind::missing;
    BY_HANDLE_FILE_INFORMATION information{};
    const BOOL known = GetFileInformationByHandle(file, &information);
    CloseHandle(file);
    if (!known)
        return PathKind::missing;
    return (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::other
                                                                          : PathKind::regular_file;
}

}  // namespace caserun
