/*
 * Queries the open handle's basic information and passes on only the attribute bits.
 */
#include "base/file_attributes_win32.h"

namespace caserun {

std::optional<DWORD> attributes_of(HANDLE file) {
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic))
        return std::nullopt;
    return basic.FileAttributes;
}

}  // namespace caserun
