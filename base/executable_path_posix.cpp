#include <unistd.h>

#include "base/executable_path.h"
#include "base/fd_posix.h"

namespace caserun {

namespace {

std::optional<std::string> read_executable_link() {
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

}  // namespace

// Asked once per process: the cases ask for it at every tool start.
std::optional<std::string> own_executable_path() {
    static const std::optional<std::string> path = read_executable_link();
    return path;
}

}  // namespace caserun
