#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "base/fd_posix.h"
#include "base/write_all.h"
#include "base/write_all_posix.h"
#include "scratch/file_ops.h"

namespace caserun {

PlatformResult<void> create_directory(const std::string& path, DirectoryAccess access) {
    const mode_t mode = access == DirectoryAccess::owner_only ? 0700 : 0777;
    if (posix::retry_on_eintr([&] { return ::mkdir(path.c_str(), mode); }) == -1) {
        return err(PlatformError::last_os_error());
    }
    return {};
}

bool is_directory(const std::string& path) {
    struct stat status {};
    // Any failure, such as a missing entry or a parent that may not be searched, reads as "not a
    // directory".
    if (posix::retry_on_eintr([&] { return ::stat(path.c_str(), &status); }) == -1)
        return false;
    return S_ISDIR(status.st_mode);
}

PlatformResult<void> write_file(const std::string& path, std::string_view bytes) {
    // O_TRUNC cuts an existing file in place, so its mode and owner stay as they were.
    const int fd = posix::retry_on_eintr(
        [&] { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666); });
    if (fd == -1)
        return err(PlatformError::last_os_error());
    PlatformResult<void> written =
        write_whole_buffer(bytes, [fd](std::string_view rest) -> PlatformResult<std::size_t> {
            // One call never asks for more than `ssize_t` can report.
            const std::size_t size = std::min<std::size_t>(rest.size(), 0x7ffff000);
            // A 3 GiB buffer (3221225472 bytes) asks for 2147479552 first; if all are taken,
            // 1073745920 remain. A short count is no error and is passed back as it is.
            const ssize_t count = ::write(fd, rest.data(), size);
            if (count == -1)
                return err(PlatformError::last_os_error());
            return static_cast<std::size_t>(count);
        });
    // Reached whether or not the writing succeeded; after a failure the file stays, possibly
    // partly filled.
    posix::close_descriptor(fd);
    return written;
}

PlatformResult<void> write_new_file(const std::string& path, std::string_view bytes,
                                    bool executable) {
    const int fd = posix::retry_on_eintr([&] {
        return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      executable ? 0700 : 0600);
    });
    if (fd == -1)
        return err(PlatformError::last_os_error());
    PlatformResult<void> written = write_all_to_fd(fd, bytes);
    // A file system that holds the bytes back may say only at the close that it is full.
    if (::close(fd) == -1 && written && errno != EINTR)
        written = err(PlatformError::last_os_error());
    return written;
}

}  // namespace caserun
