#pragma once
// Paths handed to the Windows file calls, reachable however long they grow.

#include <string>
#include <string_view>

namespace caserun {

/// `path` (UTF-8 or WTF-8) as UTF-16 for a file call: unchanged while it is short, else made
/// absolute in the verbatim form ("\\?\C:\..." or "\\?\UNC\server\share\..."), which has no
/// length limit short of 32767 units.
std::wstring wide_file_path(std::string_view path);

/// `path` made absolute in the verbatim form, whatever its length; a path already in the
/// verbatim or device form is kept as it is.
std::wstring verbatim_path(std::wstring_view path);

}  // namespace caserun
