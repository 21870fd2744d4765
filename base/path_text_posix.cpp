/*
 * Handles paths purely as text: the file system is not consulted, and "." and ".." get no special
 * treatment.
 */
#include "base/path_text.h"

namespace caserun {

std::string join_path(std::string_view base, std::string_view name) {
    std::string joined(base);
    if (!joined.empty() && joined.back() != '/')
        joined.push_back('/');
    joined.append(name);
    return joined;
}

std::optional<std::string> parent_path(std::string_view path) {
    // Neither loop over separators goes below this, so the root slash survives: "/a" gives "/".
    const std::size_t root_end = (!path.empty() && path.front() == '/') ? 1 : 0;
    std::size_t end = path.size();
    while (end > root_end && path[end - 1] == '/')
        --end;
    if (end == root_end)
        return std::nullopt;
    std::size_t start = end;
    while (start > root_end && path[start - 1] != '/')
        --start;
    // Drops repeated separators too: "/a//b/" gives "/a", and a lone "a" gives "".
    while (start > root_end && path[start - 1] == '/')
        --start;
    return std::string(path.substr(0, start));
}

bool is_absolute_path(std::string_view path) {
    return !path.empty() && path.front() == '/';
}

std::string source_path_text(std::string_view file_name) {
    return std::string(file_name);
}

}  // namespace caserun
