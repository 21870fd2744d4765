#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "vorn/system.h"

namespace vorn {

namespace {

// The one place that retries POSIX calls interrupted by a signal: calls `call` until it ends
// other than with -1 and `EINTR`, and returns its last result.
template <class Call>
auto retry_on_interrupt(Call call) {
    auto result = call();
    while (result == -1 && errno == EINTR) {
        result = call();
    }
    return result;
}

// The one place that turns an `errno` value into a message.
Failure error_failure(int error) {
    return Failure{std::generic_category().message(error)};
}

Failure last_error() {
    return error_failure(errno);
}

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

void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written =
            retry_on_interrupt([&] { return write(fd, bytes.data(), bytes.size()); });
        if (written <= 0) {
            return;  // Nobody is left to tell.
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

char path_separator() {
    return '/';
}

bool is_regular_file(const std::string& path) {
    struct stat info {};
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
    const int error = errno;
    struct stat info {};
    if (error == EEXIST && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        return Done{};
    }
    return error_failure(error);
}

Status append_line(const std::string& path, std::string_view line) {
    // Reminders are private: the store is readable by its owner only. Reading is for the last
    // byte, truncating for taking a failed append back.
    const Descriptor file(retry_on_interrupt(
        [&] { return open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600); }));
    if (file.get() < 0) {
        return last_error();
    }
    // Appenders take turns (the lock ends with the descriptor), so the end seen here is the end
    // written to, and cutting back a failed append never cuts into another's record. A lock of
    // the open file, not of the process, so that threads take turns too.
    if (retry_on_interrupt([&] { return flock(file.get(), LOCK_EX); }) != 0) {
        return last_error();
    }
    struct stat info {};
    if (fstat(file.get(), &info) != 0) {
        return last_error();
    }
    const off_t length = info.st_size;
    std::string bytes;
    if (length > 0) {
        char last = 0;
        const ssize_t got =
            retry_on_interrupt([&] { return pread(file.get(), &last, 1, length - 1); });
        if (got < 0) {
            return last_error();
        }
        if (got == 1 && last != '\n') {
            bytes += '\n';
        }
    }
    bytes += line;
    const ssize_t written =
        retry_on_interrupt([&] { return write(file.get(), bytes.data(), bytes.size()); });
    if (written >= 0 && static_cast<std::size_t>(written) == bytes.size()) {
        return Done{};
    }
    const int write_error = errno;
    // A disk that is full, a quota or a file-size limit can leave part of the record behind.
    // Should the cut fail too, the next record still starts on a line of its own.
    retry_on_interrupt([&] { return ftruncate(file.get(), length); });
    if (written < 0) {
        return error_failure(write_error);
    }
    return Failure{"only " + std::to_string(written) + " of " + std::to_string(bytes.size()) +
                   " bytes were written"};
}

std::vector<std::string> command_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
}

std::optional<std::string> environment_variable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

Result<std::string> read_standard_input(std::size_t limit) {
    std::string bytes;
    char buffer[16384];
    while (bytes.size() < limit) {
        const std::size_t wanted = std::min(sizeof buffer, limit - bytes.size());
        const ssize_t got = retry_on_interrupt([&] { return read(STDIN_FILENO, buffer, wanted); });
        if (got < 0 && errno == EBADF && bytes.empty()) {
            break;
        }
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

void write_standard_output(std::string_view bytes) {
    write_all(STDOUT_FILENO, bytes);
}

void write_standard_error(std::string_view bytes) {
    write_all(STDERR_FILENO, bytes);
}

}  // namespace vorn
