#pragma once
// Runs a piece of a test in a forked child, for what must not touch the test's own process:
// limits lowered for good, another user, another mount namespace.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

namespace caserun::testing {

// Writes `report` whole to `fd`.
inline bool send_whole(int fd, const std::string& report) {
    std::size_t done = 0;
    while (done < report.size()) {
        const ssize_t written = ::write(fd, report.data() + done, report.size() - done);
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// Runs `body` in a child process and returns what it reported, or a text saying how the
// child ended when it did not end normally.
inline std::string run_in_child(const std::function<std::string()>& body) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return "pipe failed";
    const pid_t child = ::fork();
    if (child == -1)
        return "fork failed";
    if (child == 0) {
        ::close(ends[0]);
        ::_exit(send_whole(ends[1], body()) ? 0 : 4);
    }
    ::close(ends[1]);
    std::string report;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
        if (got > 0) {
            report.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(ends[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) == -1 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child ended with status " + std::to_string(status) + ": " + report;
    return report;
}

}  // namespace caserun::testing
