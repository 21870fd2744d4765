// Targets on POSIX. A FIFO is opened with O_NONBLOCK, which fails with ENXIO when no reader
// holds it instead of waiting for one; writes then wait as usual.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/fd_posix.h"
#include "base/output_target.h"
#include "base/write_all_posix.h"

namespace caserun {

namespace {

// Without O_CREAT a missing path fails with ENOENT. O_NOCTTY keeps a terminal opened here from
// becoming the controlling one.
int open_existing(const std::string& path, int flags) {
    return posix::retry_on_eintr(
        [&] { return ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | flags); });
}

// Device and inode together identify a file whatever path led to it. A descriptor that fstat
// refuses, such as a closed standard output, matches nothing.
bool same_file(const struct stat& file, int fd) {
    struct stat other {};
    return ::fstat(fd, &other) == 0 && other.st_dev == file.st_dev && other.st_ino == file.st_ino;
}

}  // namespace

OutputTarget output_target(const std::string& path) {
    struct stat status {};
    // lstat describes the link itself, so a link to a regular file comes out as in_place; stat
    // would report it as regular_file.
    if (::lstat(path.c_str(), &status) != 0)
        return OutputTarget::missing;
    return S_ISREG(status.st_mode) ? OutputTarget::regular_file : OutputTarget::in_place;
}

PlatformResult<void> write_in_place(const std::string& path, std::string_view bytes) {
    const int fd = open_existing(path, 0);
    if (fd == -1)
        return err(PlatformError::last_os_error());
    struct stat status {};
    if (::fstat(fd, &status) == 0) {
        // Only the open had to be non-blocking: left set, the flag would make a write to a full
        // pipe fail with EAGAIN. The other flags are read first and kept.
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags != -1)
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        // Our own standard output reached through /dev/stdout keeps the report written to it.
        if (S_ISREG(status.st_mode)) {
            // The new descriptor may start at offset 0 even when standard output has already
            // written 120 bytes to the file; the seek makes these bytes start at 120.
            if (same_file(status, STDOUT_FILENO) || same_file(status, STDERR_FILENO)) {
                ::lseek(fd, 0, SEEK_END);
            } else if (::ftruncate(fd, 0) != 0) {
                // Taken before the descriptor is closed, since closing may change errno.
                const PlatformError error = PlatformError::last_os_error();
                posix::close_descriptor(fd);
                return err(error);
            }
        }
    }
    PlatformResult<void> written = write_all_to_fd(fd, bytes);
    // A failed write outranks a failed close, so the first error is the one returned.
    if (::close(fd) != 0 && errno != EINTR && written)
        return err(PlatformError::last_os_error());
    return written;
}

PlatformResult<bool> touch_status_file(const std::string& path) {
    // O_EXCL also refuses a link, even a dangling one, so nothing is created through it.
    int fd = posix::retry_on_eintr([&] {
        return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    });
    if (fd != -1) {
        posix::close_descriptor(fd);
        return true;
    }
    if (errno != EEXIST)
        return err(PlatformError::last_os_error());
    fd = open_existing(path, 0);
    if (fd == -1)
        return err(PlatformError::last_os_error());
    struct stat status {};
    // Stays 0 for a device or a FIFO with a reader, which then succeeds without being stamped.
    int stamped = 0;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
        stamped = ::futimens(fd, nullptr);
    const PlatformError stamp_error = PlatformError::last_os_error();
    posix::close_descriptor(fd);
    if (stamped != 0)
        return err(stamp_error);
    return false;
}

}  // namespace caserun
