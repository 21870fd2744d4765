// The log file's descriptor on POSIX.

#include <fcntl.h>
#include <unistd.h>

#include "base/posix_calls_posix.h"
#include "base/write_all_posix.h"
#include "runner/report/log_file.h"

namespace caserun {

PlatformResult<std::unique_ptr<LogFile>> LogFile::create(const std::string& path) {
    // Close-on-exec: tools start concurrently and must not inherit the log.
    const int fd = posix::retry_on_eintr(
        [&] { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666); });
    if (fd == -1)
        return err(PlatformError::last_os_error());
    return std::unique_ptr<LogFile>(new LogFile(fd));
}

LogFile::~LogFile() {
    posix::close_descriptor(static_cast<int>(native_));
}

PlatformResult<void> LogFile::write(std::string_view bytes) {
    return write_all_to_fd(static_cast<int>(native_), bytes);
}

}  // namespace caserun
