#include <sys/stat.h>
#include <unistd.h>

#include "base/posix_calls_posix.h"
#include "launcher/tool_lookup.h"

namespace caserun {

const PathStyle& platform_path_style() {
    return posix_path_style;
}

std::optional<std::string> own_executable_path() {
    std::string path(256, '\0');
    for (;;) {
        const ssize_t length = posix::retry_on_eintr(
            [&] { return ::readlink("/proc/self/exe", path.data(), path.size()); });
        if (length < 0)
            return std::nullopt;
        // A result that fills the buffer may have been cut short.
        if (static_cast<std::size_t>(length) < path.size()) {
            path.resize(static_cast<std::size_t>(length));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

PathKind path_kind(const std::string& path) {
    struct stat status {};
    if (posix::retry_on_eintr([&] { return ::stat(path.c_str(), &status); }) != 0) {
        return PathKind::missing;
    }
    return S_ISREG(status.st_mode) ? PathKind::regular_file : PathKind::other;
}

}  // namespace caserun
