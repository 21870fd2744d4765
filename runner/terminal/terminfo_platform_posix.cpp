/*
 * Answers the description search's questions about files with POSIX calls. A candidate is opened
 * first and its type checked on the descriptor, so the check and the reads concern the same file
 * even if the path changes in between. The state returned steers the search: missing lets it go
 * on, the other two end it.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/environment.h"
#include "base/fd_posix.h"
#include "runner/terminal/terminfo_platform.h"

namespace caserun {

bool is_existing_directory(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

CandidateFile read_candidate_file(const std::string& path, std::size_t limit) {
    // Non-blocking, so that opening a FIFO without a writer returns at once; the type check
    // below then refuses it.
    int fd = posix::retry_on_eintr(
        [&] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY); });
    if (fd < 0) {
        // These codes mean that no file can be at the path, so the search moves on; others, such
        // as EACCES, stop it.
        bool missing = errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG;
        return {missing ? CandidateState::missing : CandidateState::unreadable, {}};
    }
    CandidateFile result{CandidateState::unreadable, {}};
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        // The spare byte reveals an oversized file: with a limit of 4, a file of 6 bytes fills all
        // 5 and fails the test against `limit` below.
        std::string bytes(limit + 1, '\0');
        std::size_t filled = 0;
        bool failed = false;
        while (filled < bytes.size()) {
            ssize_t count = posix::retry_on_eintr(
                [&] { return ::read(fd, bytes.data() + filled, bytes.size() - filled); });
            if (count < 0)
                failed = true;
            if (count <= 0)
                break;
            filled += static_cast<std::size_t>(count);
        }
        if (!failed && filled <= limit) {
            bytes.resize(filled);
            result = {CandidateState::read, std::move(bytes)};
        }
    }
    posix::close_descriptor(fd);
    return result;
}

std::optional<std::string> terminfo_home_directory() {
    auto home = get_env_text("HOME");
    if (home && !home->empty())
        return home;
    return std::nullopt;
}

}  // namespace caserun
