/*
 * Gives the lookup its POSIX path style and sorts paths by what `stat` reports.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "base/fd_posix.h"
#include "launcher/tool_lookup.h"

namespace caserun {

const PathStyle& platform_path_style() {
    return posix_path_style;
}

PathKind path_kind(const std::string& path) {
    struct stat status {};
    if (posix::retry_on_eintr([&] { return ::stat(path.c_str(), &status); }) != 0) {
        // Any `stat` failure ends here, a dangling link or unsearchable directory included.
        return PathKind::missing;
    }
    return S_ISREG(status.st_mode) ? PathKind::regular_file : PathKind::other;
}

}  // namespace caserun
