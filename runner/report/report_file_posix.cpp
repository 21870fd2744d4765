// Report files and the host name on POSIX.

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>

#include "base/posix_calls_posix.h"
#include "base/write_all_posix.h"
#include "runner/report/report_file.h"

namespace caserun {

namespace {

// With `O_EXCL` an existing name, even a dangling link, fails with `EEXIST`, which `create` tests
// for. The process's umask narrows the mode 0666.
int open_exclusive(const std::string& path) {
    return posix::retry_on_eintr([&] {
        return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    });
}

}  // namespace

PlatformResult<std::unique_ptr<ReportFile>> ReportFile::create(const std::string& target) {
    std::string temporary = target + "." + std::to_string(::getpid()) + ".tmp";
    // Exclusive creation never writes through a link planted under the name; what a killed
    // run of the same process id left there is removed first.
    int fd = open_exclusive(temporary);
    if (fd == -1 && errno == EEXIST && ::unlink(temporary.c_str()) == 0)
        fd = open_exclusive(temporary);
    if (fd == -1)
        return err(PlatformError::last_os_error());
    return std::unique_ptr<ReportFile>(new ReportFile(fd, target, std::move(temporary)));
}

// May be called repeatedly: the -1 keeps the destructor from closing a number that the process has
// since reused for another file.
void ReportFile::close() {
    if (native_ != -1)
        posix::close_descriptor(static_cast<int>(native_));
    native_ = -1;
}

void ReportFile::remove_temporary() {
    ::unlink(temporary_.c_str());
}

PlatformResult<void> ReportFile::write_native(std::string_view bytes) {
    return write_all_to_fd(static_cast<int>(native_), bytes);
}

// `native_` is cleared before the close, so a failure does not lead to a second close in the
// destructor. A close error can report a delayed write failure, so the rename is then skipped and
// the target name stays absent; `EINTR` is not treated as such a failure.
PlatformResult<void> ReportFile::close_and_rename() {
    const int fd = static_cast<int>(native_);
    native_ = -1;
    if (::close(fd) != 0 && errno != EINTR)
        return err(PlatformError::last_os_error());
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        return err(PlatformError::last_os_error());
    return {};
}

std::string host_name() {
    // The extra zero byte stays outside the size passed on, so a truncated name is still
    // terminated.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "localhost";
    return name;
}

}  // namespace caserun
