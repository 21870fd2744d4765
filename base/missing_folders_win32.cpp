#include "base/missing_folders.h"
#include "base/wide_path_win32.h"
#include "base/win32_headers.h"

namespace caserun {

namespace {

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

// Where the folders of `path` begin: after a drive ("C:" or "C:\"), or after the share of a
// UNC path ("\\server\share\"); nothing before that can be made.
std::size_t first_folder_start(const std::string& path) {
    if (path.size() >= 2 && path[1] == ':')
        return path.size() > 2 && is_separator(path[2]) ? 3 : 2;
    if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
        std::size_t separators = 0;
        for (std::size_t at = 2; at < path.size(); ++at) {
            if (is_separator(path[at]) && ++separators == 2)
                return at + 1;
        }
        return path.size();
    }
    return is_separator(path.empty() ? 'x' : path[0]) ? 1 : 0;
}

}  // namespace

void make_missing_folders(const std::string& path) {
    for (std::size_t at = first_folder_start(path); at < path.size(); ++at) {
        if (!is_separator(path[at]) || at == 0 || is_separator(path[at - 1]))
            continue;
        const std::string folder = path.substr(0, at);
        if (!CreateDirectoryW(wide_file_path(folder).c_str(), nullptr) &&
            GetLastError() != ERROR_ALREADY_EXISTS) {
            return;
        }
    }
}

}  // namespace caserun
