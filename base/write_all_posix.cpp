#include "base/write_all_posix.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>

#include "base/fd_posix.h"
#include "base/write_all.h"

namespace caserun {

PlatformResult<void> write_all_to_fd(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // Some systems refuse single writes above `SSIZE_MAX`.
        const std::size_t chunk = bytes.size() < SSIZE_MAX ? bytes.size() : SSIZE_MAX;
        const ssize_t written =
            posix::retry_on_eintr([&] { return ::write(fd, bytes.data(), chunk); });
        if (written == -1) {
            // Another process may have made a shared descriptor non-blocking; the bytes are
            // still wanted, so wait until it takes more.
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd writable{fd, POLLOUT, 0};
                if (posix::retry_on_eintr([&] { return ::poll(&writable, 1, -1); }) != -1)
                    continue;
            }
            return err(PlatformError::last_os_error());
        }
        if (written == 0) {
            return err(PlatformError::fixed(ErrorKind::WriteZero, "failed to write whole buffer"));
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

PlatformResult<void> write_all_to_std_stream(StdStream stream, std::string_view bytes) {
    return write_all_to_fd(stream == StdStream::output ? STDOUT_FILENO : STDERR_FILENO, bytes);
}

}  // namespace caserun
