/*
 * Implements the file operations with POSIX calls. Opened files are held by a small owner that
 * closes them on each way out, and system errors become failures carrying the message for errno.
 * Opening, reading and writing go through retry_on_interrupt.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>

#include "vorn/file_system.h"
#include "vorn/interrupt_retry_posix.h"

namespace vorn {

namespace {

// Call it right after the failed call, before another one can change errno. In a return statement
// the text is built before the descriptor is closed.
Failure last_error() {
    return Failure{std::generic_category().message(errno)};
}

// Sole owner of a descriptor; copying is disabled so that it is not closed twice. A negative value
// from a failed open is held but not closed.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

char path_separator() {
    return '/';
}

bool is_regular_file(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links, so a link to a file counts, and so does a device or a pipe.
    return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

Result<std::string> read_file(const std::string& path, std::size_t limit) {
    const Descriptor file(
        retry_on_interrupt([&] { return open(path.c_str(), O_RDONLY | O_CLOEXEC); }));
    if (file.get() < 0) {
        return last_error();
    }
    std::string bytes;
    char buffer[16384];
    while (bytes.size() < limit) {
        // The last request is cut to what remains: with a limit of 20000 and a full first read of
        // 16384, the second asks for 3616.
        const std::size_t wanted = std::min(sizeof buffer, limit - bytes.size());
        const ssize_t got = retry_on_interrupt([&] { return read(file.get(), buffer, wanted); });
        if (got < 0) {
            return last_error();
        }
        if (got == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

Status ensure_directory(const std::string& path) {
    if (mkdir(path.c_str(), 0700) == 0) {
        return Done{};
    }
    // Saved because the stat call below may overwrite errno.
    const int error = errno;
    struct stat info {};
    // mkdir also reports EEXIST when a plain file has that name, so the type decides.
    if (error == EEXIST && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        return Done{};
    }
    return Failure{std::generic_category().message(error)};
}

Status append_in_one_write(const std::string& path, std::string_view bytes) {
    // Reminders are private: the store is readable by its owner only.
    const Descriptor file(retry_on_interrupt(
        [&] { return open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600); }));
    if (file.get() < 0) {
        return last_error();
    }
    const ssize_t written =
        retry_on_interrupt([&] { return write(file.get(), bytes.data(), bytes.size()); });
    if (written < 0) {
        return last_error();
    }
    // The rest is not sent in a second write, because another process's bytes could land in
    // between.
    if (static_cast<std::size_t>(written) != bytes.size()) {
        return Failure{"only " + std::to_string(written) + " of " + std::to_string(bytes.size()) +
                       " bytes were written"};
    }
    return Done{};
}

}  // namespace vorn
