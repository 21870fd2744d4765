/*
 * Gives the lookup its Windows path style and sorts paths by the attributes read through a briefly
 * opened handle.
 */
#include "base/file_attributes_win32.h"
#include "base/utf16.h"
#include "base/win32_headers.h"
#include "launcher/tool_lookup.h"

namespace caserun {

const PathStyle& platform_path_style() {
    return windows_path_style;
}

PathKind path_kind(const std::string& path) {
    // Opening the path, rather than asking for its attributes, follows links to their target.
    const HANDLE file = CreateFileW(utf8_to_wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return PathKind::missing;
    const std::optional<DWORD> attributes = attributes_of(file);
    // Closed before the check, so neither return below leaves the handle open.
    CloseHandle(file);
    if (!attributes)
        return PathKind::missing;
    // Directories get this far only because `FILE_FLAG_BACKUP_SEMANTICS` lets them be opened;
    // without it they would be `missing`, not `other`.
    return (*attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::other : PathKind::regular_file;
}

}  // namespace caserun
