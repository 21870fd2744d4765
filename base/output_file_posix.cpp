// Output files on POSIX.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/output_file.h"
#include "base/posix_calls_posix.h"

namespace caserun {

PlatformResult<void> touch_file(const std::string& path) {
    const int fd = posix::retry_on_eintr(
        [&] { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666); });
    if (fd == -1)
        return err(PlatformError::last_os_error());
    const int stamped = ::futimens(fd, nullptr);
    const PlatformError stamp_error = PlatformError::last_os_error();
    posix::close_descriptor(fd);
    if (stamped != 0)
        return err(stamp_error);
    return {};
}

PlatformResult<void> remove_file(const std::string& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return err(PlatformError::last_os_error());
    return {};
}

}  // namespace caserun
