/*
 * Carries out on POSIX what the tool double asks of its platform: raw stream input and output, a
 * record of the state the process was started in, and the processes, signals and mounts that tests
 * need. The facts are gathered as text lines with values in hex, so blanks and newlines can't
 * break the format. Forked copies go on in `run_grandchild` or record themselves and sleep.
 */
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "selftest/helpers/tool_double/double_platform.h"
#include "selftest/helpers/tool_double/record_format.h"

extern char** environ;

namespace tool_double {

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

// `write` may take only part of the bytes, so the rest is offered again until nothing is left. An
// interrupted call is retried; any other failure drops the remainder silently.
void write_output(int stream, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(stream, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::string read_input() {
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(0, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // End of file and a read error both end the input, and what came before is returned.
        if (got <= 0)
            return bytes;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

namespace {

std::string open_descriptors() {
    std::string lines;
    DIR* directory = ::opendir("/proc/self/fd");
    if (directory == nullptr)
        return lines;
    // Listing the directory opens a descriptor of its own, which must be left out or it would be
    // recorded as inherited.
    const int own = ::dirfd(directory);
    while (const dirent* entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || std::atoi(name.c_str()) == own)
            continue;
        char target[PATH_MAX];
        // `readlink` adds no terminating NUL, so the returned length bounds the text; a failed
        // call gives an empty target.
        const ssize_t length = ::readlink(("/proc/self/fd/" + name).c_str(), target, sizeof target);
        lines +=
            "open " + name + " " +
            to_hex(std::string_view(target, length > 0 ? static_cast<std::size_t>(length) : 0)) +
            "\n";
    }
    ::closedir(directory);
    return lines;
}

// Signal n is bit n - 1 of each mask, so an ignored SIGPIPE, 13, shows as 1000 in hex. The calls
// pass no new mask or action and therefore only read the state.
std::string signal_state() {
    unsigned long long ignored = 0;
    unsigned long long blocked = 0;
    sigset_t mask;
    ::sigprocmask(SIG_BLOCK, nullptr, &mask);
    for (int signal = 1; signal <= 64; ++signal) {
        struct sigaction action {};
        if (::sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) {
            ignored |= 1ull << (signal - 1);
        }
        if (::sigismember(&mask, signal) == 1)
            blocked |= 1ull << (signal - 1);
    }
    char line[80];
    std::snprintf(line, sizeof line, "signals %llx %llx\n", ignored, blocked);
    return line;
}

}  // namespace

std::string platform_facts(int argc, char** argv) {
    std::string lines;
    for (int i = 0; i < argc; ++i)
        lines += "arg " + to_hex(argv[i]) + "\n";
    for (char** entry = environ; *entry != nullptr; ++entry)
        lines += "env " + to_hex(*entry) + "\n";
    char directory[PATH_MAX];
    if (::getcwd(directory, sizeof directory) != nullptr)
        lines += "cwd " + to_hex(directory) + "\n";
    lines += open_descriptors();
    lines += signal_state();
    return lines;
}

void start_grandchild() {
    if (::fork() == 0)
        run_grandchild();
}

std::uint64_t start_daemon() {
    const pid_t daemon = ::fork();
    // The parent returns here with the child's id, or 0 if the fork failed; only the child goes
    // on.
    if (daemon != 0)
        return daemon > 0 ? static_cast<std::uint64_t>(daemon) : 0;
    ::setsid();
    const int null = ::open("/dev/null", O_RDWR);
    // With the variable set only standard input moves to /dev/null, so the daemon keeps the tool's
    // output streams open; otherwise all three move.
    const int kept = variable("DOUBLE_DAEMON_HOLDS_OUTPUTS") ? 1 : 3;
    for (int stream = 0; stream < kept; ++stream)
        ::dup2(null, stream);
    ::setenv("DOUBLE_ROLE", "daemon", 1);
    run_grandchild();
}

std::uint64_t start_breakaway(std::uint32_t& error) {
    error = 0;
    return 0;
}

void sleep_ms(std::uint32_t milliseconds) {
    timespec left{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1000000};
    // An interrupted sleep leaves the remaining time in `left`, so the retry waits only for the
    // rest.
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

void bind_directory(const std::string& source, const std::string& point) {
    // A failure shows in the test as a mount that is not there.
    if (::mkdir(point.c_str(), 0700) == 0)
        ::mount(source.c_str(), point.c_str(), nullptr, MS_BIND, nullptr);
}

// An inherited ignore or block would keep the signal from acting, so the default action is
// restored and the signal unblocked before it is raised.
void end_by_signal(int signal) {
    ::signal(signal, SIG_DFL);
    sigset_t only;
    ::sigemptyset(&only);
    ::sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
}

void leave_orphans(std::uint32_t count, std::uint32_t milliseconds, const std::string& directory) {
    // The process in between starts the children and exits without waiting, which orphans them.
    // Waiting for it here reaps it and means all the forks are done on return.
    const pid_t parent = ::fork();
    if (parent != 0) {
        ::waitpid(parent, nullptr, 0);
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        if (::fork() == 0) {
            ::setenv("DOUBLE_PID_DIR", directory.c_str(), 1);
            // Runs in the child, so the id recorded is the orphan's own; the changed directory
            // variable stays in that child as well.
            record_process_id();
            sleep_ms(milliseconds);
            ::_exit(0);
        }
    }
    ::_exit(0);
}

void use_terminal(bool read, std::string_view bytes) {
    const int terminal = ::open("/dev/tty", O_RDWR);
    if (terminal == -1)
        return;
    // Reads byte by byte so that nothing after the newline is consumed; without `read` the loop
    // ends at once.
    for (char c = 0; read && ::read(terminal, &c, 1) == 1 && c != '\n';) {
    }
    write_output(terminal, bytes);
    ::close(terminal);
}

void exit_with(std::uint32_t code) {
    // A parent that uses `wait` sees only the low eight bits: 257 arrives as 1.
    std::exit(static_cast<int>(code));
}

// Fault tests.

std::uint64_t process_id() {
    return static_cast<std::uint64_t>(::getpid());
}

std::uint64_t process_start() {
    // The 22nd field of the process's status line, counted after the name's closing
    // parenthesis (the name may hold blanks).
    std::string line;
    if (FILE* stat = std::fopen("/proc/self/stat", "r")) {
        char buffer[1024];
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, stat);
        line.assign(buffer, got);
        std::fclose(stat);
    }
    std::size_t at = line.rfind(')');
    // Starts at the parenthesis that ends field 2 and moves one blank per round; after 20 rounds
    // it stands on the blank before field 22. A line that is too short or unreadable gives 0.
    for (int field = 2; field < 22 && at != std::string::npos; ++field)
        at = line.find(' ', at + 1);
    return at == std::string::npos ? 0 : std::strtoull(line.c_str() + at + 1, nullptr, 10);
}

}  // namespace tool_double
