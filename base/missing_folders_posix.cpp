#include <sys/stat.h>

#include <cerrno>

#include "base/fd_posix.h"
#include "base/missing_folders.h"

namespace caserun {

void make_missing_folders(const std::string& path) {
    // Each prefix that ends before a separator names a folder on the way; the first is the
    // root when the path is absolute, and runs of separators name no new folder.
    for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        if (path[at - 1] == '/')
            continue;
        const std::string folder = path.substr(0, at);
        if (posix::retry_on_eintr([&] { return ::mkdir(folder.c_str(), 0700); }) != 0 &&
            errno != EEXIST) {
            return;
        }
    }
}

}  // namespace caserun
