/*
 * Works on Windows paths as plain text, without asking the file system. path_prefix measures the
 * part that names a drive, share or device; parent_path never cuts into that part, and
 * is_absolute_path asks whether it brings its own root. Both slashes are accepted as separators on
 * input, while join_path and source_path_text write backslashes.
 */
#include "base/path_text.h"

#include <algorithm>

namespace caserun {

namespace {

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

bool is_drive_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The end of the component that starts at `from`.
std::size_t component_end(std::string_view path, std::size_t from) {
    while (from < path.size() && !is_separator(path[from]))
        ++from;
    return from;
}

// The end of "\\server\share" whose server name starts at `from`.
std::size_t share_end(std::string_view path, std::size_t from) {
    const std::size_t server = component_end(path, from);
    // With "\\server" alone there is no separator to step over, so the prefix ends with the text.
    if (server == path.size())
        return server;
    return component_end(path, server + 1);
}

struct Prefix {
    std::size_t length = 0;
    bool absolute = false;  // UNC, verbatim and device prefixes carry their own root
};

// "C:", "\\server\share", "\\?\C:", "\\?\UNC\server\share", "\\?\name" or "\\.\name".
Prefix path_prefix(std::string_view path) {
    // This test must come before the plain UNC one, which would also match the two leading
    // backslashes and take "?" or "." for a server name. Forward slashes do not count here:
    // "//?/C:" is handled as UNC.
    if (path.size() >= 4 && path[0] == '\\' && path[1] == '\\' &&
        (path[2] == '?' || path[2] == '.') && path[3] == '\\') {
        const std::string_view rest = path.substr(4);
        if (path[2] == '?' && rest.size() >= 4 && (rest[0] == 'U' || rest[0] == 'u') &&
            (rest[1] == 'N' || rest[1] == 'n') && (rest[2] == 'C' || rest[2] == 'c') &&
            rest[3] == '\\') {
            return {share_end(path, 8), true};
        }
        if (path[2] == '?' && rest.size() >= 2 && is_drive_letter(rest[0]) && rest[1] == ':') {
            return {6, true};
        }
        return {component_end(path, 4), true};
    }
    if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
        return {share_end(path, 2), true};
    }
    // A drive does not make a path absolute: "C:a" is relative to the current directory of that
    // drive, so is_absolute_path also wants a separator at index 2.
    if (path.size() >= 2 && is_drive_letter(path[0]) && path[1] == ':')
        return {2, false};
    return {};
}

}  // namespace

std::string join_path(std::string_view base, std::string_view name) {
    std::string joined(base);
    // An empty base gets no separator, since "\name" would point at the root instead of being
    // relative.
    if (!joined.empty() && !is_separator(joined.back()))
        joined.push_back('\\');
    joined.append(name);
    return joined;
}

// For "C:\a\b" the root ends at 3 and the last name starts at 5; dropping the separator before it
// leaves "C:\a". The parent of "C:\a" keeps its root separator, "C:\". A bare root or an empty
// path has no parent, while a single name such as "a" has the empty string.
std::optional<std::string> parent_path(std::string_view path) {
    std::size_t root_end = path_prefix(path).length;
    if (root_end < path.size() && is_separator(path[root_end]))
        ++root_end;
    std::size_t end = path.size();
    while (end > root_end && is_separator(path[end - 1]))
        --end;
    if (end == root_end)
        return std::nullopt;
    std::size_t start = end;
    while (start > root_end && !is_separator(path[start - 1]))
        --start;
    while (start > root_end && is_separator(path[start - 1]))
        --start;
    return std::string(path.substr(0, start));
}

bool is_absolute_path(std::string_view path) {
    const Prefix prefix = path_prefix(path);
    if (prefix.absolute)
        return true;
    return prefix.length == 2 && path.size() > 2 && is_separator(path[2]);
}

// The build names sources with forward slashes; reports on Windows show the native separator.
std::string source_path_text(std::string_view file_name) {
    std::string path(file_name);
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

}  // namespace caserun
