#pragma once
// Runs a piece of a test in a forked child, for what must not touch the test's own process:
// limits lowered for good, another user, another mount namespace.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

// In a forked child that is root: gives it a mount namespace of its own whose mounts reach no
// other namespace, so that nothing it mounts is seen outside it or outlives it. Returns
// "skip: <what is missing and how to get it>" where this machine cannot give one, another text
// on any other failure, else nothing.
inline std::string enter_private_mount_namespace() {
    if (::unshare(CLONE_NEWNS) != 0) {
        if (errno == EPERM) {
            return "skip: no mount namespace may be made here (unshare: EPERM): run the tests as "
                   "root on a machine or container that lets root make one";
        }
        return std::string("unshare: ") + std::strerror(errno);
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        // The call needs `/` to be a mount point; in a plain chroot it is only a folder, and
        // mounts made below it would reach the namespace outside.
        if (errno == EINVAL) {
            return "skip: / is not a mount point here (a plain chroot), so mounts cannot be kept "
                   "from the rest of the system: make it one (for a chroot, bind-mount its "
                   "folder onto itself before entering it)";
        }
        return std::string("making mounts private /: ") + std::strerror(errno);
    }
    return {};
}

}  // namespace caserun::testing
