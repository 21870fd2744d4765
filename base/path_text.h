#pragma once
// Path texts as the platform reads them: joining a name on, the parent, being absolute.
// Texts are UTF-8 (WTF-8 on Windows); Windows accepts both `\` and `/` as separators.

#include <optional>
#include <string>
#include <string_view>

namespace caserun {

/// `base`, the platform separator (`\` on Windows, `/` on POSIX) and `name`; no separator is
/// added when `base` is empty or already ends in one.
std::string join_path(std::string_view base, std::string_view name);

/// `path` without its last component and the separators before it: "" for a lone relative
/// name, the root for a name directly under it. Nothing when `path` is empty or only a root
/// ("/"; "C:\", "C:", "\\server\share\").
std::optional<std::string> parent_path(std::string_view path);

/// Whether `path` names its place without the current directory: "/..." on POSIX; "C:\...",
/// "\\server\share..." and "\\?\..." on Windows.
bool is_absolute_path(std::string_view path);

/// `file_name` with the platform's path separator ("tests\new_alarm_intake.cpp" on Windows).
std::string source_path_text(std::string_view file_name);

}  // namespace caserun
