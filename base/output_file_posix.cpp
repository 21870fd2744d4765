// Output files on POSIX.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/fd_posix.h"
#include "base/output_file.h"
#include "base/write_all_posix.h"

namespace caserun {

namespace {

// Close-on-exec: tools start concurrently and must not inherit the file.
PlatformResult<int> open_for_writing(const std::string& path, int flags) {
    // The umask narrows 0666, and the mode counts only when the call creates the file: with umask
    // 022 a new file gets 0644, while a truncated one keeps its permissions.
    const int fd = posix::retry_on_eintr(
        [&] { return ::open(path.c_str(), O_WRONLY | O_CLOEXEC | flags, 0666); });
    if (fd == -1)
        return err(PlatformError::last_os_error());
    return fd;
}

}  // namespace

PlatformResult<OutputFile> OutputFile::create(const std::string& path) {
    PlatformResult<int> fd = open_for_writing(path, O_CREAT | O_TRUNC);
    if (!fd)
        return err(std::move(fd).error());
    return OutputFile(*fd);
}

PlatformResult<OutputFile> OutputFile::create_exclusive(const std::string& path) {
    // With O_CREAT, O_EXCL also refuses a symbolic link under the name, even a dangling one, with
    // EEXIST.
    PlatformResult<int> fd = open_for_writing(path, O_CREAT | O_EXCL | O_NOCTTY);
    if (!fd)
        return err(std::move(fd).error());
    return OutputFile(*fd);
}

PlatformResult<void> OutputFile::write(std::string_view bytes) {
    return write_all_to_fd(static_cast<int>(native_), bytes);
}

PlatformResult<void> OutputFile::close() {
    if (native_ == -1)
        return {};
    const int fd = static_cast<int>(native_);
    // Cleared before the close, so that after a failure the destructor cannot close a number
    // another thread may have been given since.
    native_ = -1;
    // Never retried: on Linux the descriptor is gone even after EINTR.
    if (::close(fd) != 0 && errno != EINTR)
        return err(PlatformError::last_os_error());
    return {};
}

PlatformResult<void> rename_onto(const std::string& from, const std::string& to) {
    // Readers of `to` find the old file or the new one, never a gap; paths on different file
    // systems fail with EXDEV.
    if (::rename(from.c_str(), to.c_str()) != 0)
        return err(PlatformError::last_os_error());
    return {};
}

PlatformResult<void> remove_file(const std::string& path) {
    // ENOENT also covers a missing parent folder; a symbolic link is removed itself, not its
    // target.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return err(PlatformError::last_os_error());
    return {};
}

}  // namespace caserun
