/*
 * Closes descriptors and renumbers them, giving up the original only once its duplicate exists.
 */
#include "base/fd_posix.h"

#include <fcntl.h>
#include <unistd.h>

namespace caserun::posix {

void close_descriptor(int fd) {
    ::close(fd);
}

PlatformResult<int> cloexec_descriptor_at_least(int fd, int lowest) {
    if (fd >= lowest) {
        const int flags = retry_on_eintr([&] { return ::fcntl(fd, F_GETFD); });
        if (flags == -1)
            return err(PlatformError::last_os_error());
        if ((flags & FD_CLOEXEC) == 0 &&
            retry_on_eintr([&] { return ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC); }) == -1) {
            return err(PlatformError::last_os_error());
        }
        return fd;
    }
    // Duplicates and sets close-on-exec in one step, so a child started by another thread
    // meanwhile cannot keep the duplicate across its exec.
    const int moved = retry_on_eintr([&] { return ::fcntl(fd, F_DUPFD_CLOEXEC, lowest); });
    if (moved == -1)
        return err(PlatformError::last_os_error());
    close_descriptor(fd);
    return moved;
}

}  // namespace caserun::posix
