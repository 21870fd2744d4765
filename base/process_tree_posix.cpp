// The process tree on POSIX. The suite is a child subreaper (Linux): a process whose parent
// ends while the suite runs becomes the suite's child instead of init's, even one that left
// its group and session (`setsid`), so that at its end the suite finds and ends all of them.
// Every tool leads a process group of its own, which the stop ends as a whole; the keeper, a
// small process forked at start-up into a session of its own (a kill of the suite's group
// does not reach it), holds the ids of the groups that are running and ends them when the
// suite is gone without saying goodbye.

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "base/fd_posix.h"
#include "base/process_tree.h"

namespace caserun {

namespace {

// The suite's end of the keeper's pipe, of the pipe only the keeper writes to, which ends
// when the keeper has, and of the pipe that wakes the keeper for goodbye; -1 when there is no
// keeper.
std::atomic<int> keeper_pipe{-1};
std::atomic<int> keeper_gone{-1};
std::atomic<int> keeper_bell{-1};
std::atomic<bool> tree_ended{false};
// Only a tool can have started a process the suite must end.
std::atomic<bool> tool_started{false};

// A record on the keeper's pipe: a group to end (+id), one no longer to end (-id), or goodbye
// (0). Eight bytes, so that each write is one atomic pipe write from any thread.
using KeeperRecord = std::int64_t;

// How long the keeper rests after reading records. Records written meanwhile wait in the
// pipe, and a write to a pipe that nobody waits on wakes nobody: the keeper wakes at most this
// often however many tools start. Goodbye and the suite's end cut the rest short.
constexpr int keeper_rest_ms = 10;

void send_to_keeper(KeeperRecord record) {
    const int pipe = keeper_pipe.load();
    if (pipe == -1)
        return;
    // The suite catches SIGPIPE; a keeper that is gone only makes the write fail.
    (void)posix::retry_on_eintr([&] { return ::write(pipe, &record, sizeof record); });
}

// The keeper's whole life, in the forked grandchild: nothing of the suite's but its three
// pipe ends stays open, so that it holds none of the suite's outputs (an engine waits for
// those to close).
[[noreturn]] void keep(int records, int gone, int bell) {
    ::setsid();
    (void)::prctl(PR_SET_NAME, "caserun-keeper");
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null != -1) {
        for (int stream = 0; stream < 3; ++stream)
            ::dup2(null, stream);
    }
    // Above anything the suite had open, then on 3, 4 and 5, and nothing else.
    const int read_end = ::fcntl(records, F_DUPFD_CLOEXEC, 1024);
    const int gone_end = ::fcntl(gone, F_DUPFD_CLOEXEC, 1024);
    const int bell_end = ::fcntl(bell, F_DUPFD_CLOEXEC, 1024);
    ::dup3(read_end, 3, O_CLOEXEC);
    ::dup3(gone_end, 4, O_CLOEXEC);
    ::dup3(bell_end, 5, O_CLOEXEC);
    ::close_range(6, ~0U, 0);
    // The records are read as they are there: the keeper never waits inside a read.
    ::fcntl(3, F_SETFL, ::fcntl(3, F_GETFL) | O_NONBLOCK);
    std::vector<KeeperRecord> groups;
    KeeperRecord batch[512];
    std::size_t have = 0;
    for (;;) {
        pollfd waits[2] = {{3, POLLIN, 0}, {5, POLLIN, 0}};
        (void)posix::retry_on_eintr([&] { return ::poll(waits, 2, -1); });
        bool suite_gone = false;
        for (;;) {
            const ssize_t got = posix::retry_on_eintr([&] {
                return ::read(3, reinterpret_cast<char*>(batch) + have, sizeof batch - have);
            });
            if (got == 0 || (got == -1 && errno != EAGAIN)) {
                suite_gone = true;
                break;
            }
            if (got == -1)
                break;
            have += static_cast<std::size_t>(got);
            const std::size_t whole = have / sizeof(KeeperRecord);
            for (std::size_t i = 0; i < whole; ++i) {
                const KeeperRecord record = batch[i];
                if (record == 0)
                    ::_exit(0);
                if (record > 0) {
                    groups.push_back(record);
                } else {
                    for (auto it = groups.begin(); it != groups.end(); ++it) {
                        if (*it == -record) {
                            groups.erase(it);
                            break;
                        }
                    }
                }
            }
            // A record cut by the pipe's capacity is kept for the next read.
            const std::size_t rest = have - whole * sizeof(KeeperRecord);
            std::memmove(batch, reinterpret_cast<char*>(batch) + whole * sizeof(KeeperRecord),
                         rest);
            have = rest;
        }
        if (suite_gone)
            break;
        // Rest unless the bell rings (goodbye) or hangs up (the suite has ended).
        pollfd bell_wait = {5, POLLIN, 0};
        (void)posix::retry_on_eintr([&] { return ::poll(&bell_wait, 1, keeper_rest_ms); });
    }
    // The suite ended without goodbye: killed outright.
    for (const KeeperRecord group : groups)
        ::kill(-static_cast<pid_t>(group), SIGKILL);
    ::_exit(0);
}

struct ProcessState {
    pid_t parent = 0;
    char state = 0;
};

// The parent and state of process `id` from /proc; state 0 when it cannot be read.
ProcessState state_of(const char* id) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%s/stat", id);
    const int fd = posix::retry_on_eintr([&] { return ::open(path, O_RDONLY | O_CLOEXEC); });
    if (fd == -1)
        return {};
    char text[512];
    const ssize_t got = posix::retry_on_eintr([&] { return ::read(fd, text, sizeof text - 1); });
    posix::close_descriptor(fd);
    if (got <= 0)
        return {};
    text[got] = '\0';
    // The name may hold blanks and parentheses; the fields go on after its last ')'.
    const char* after_name = std::strrchr(text, ')');
    if (after_name == nullptr || after_name[1] != ' ' || after_name[2] == '\0')
        return {};
    ProcessState found;
    found.state = after_name[2];
    found.parent = static_cast<pid_t>(std::strtol(after_name + 3, nullptr, 10));
    return found;
}

// Ends child `id`. Through a process descriptor where the system has them: once it is open,
// the child is still ours when /proc says so, and the signal cannot reach a later process
// that was given the same number.
void end_child(const char* id, pid_t self) {
    const pid_t child = static_cast<pid_t>(std::strtol(id, nullptr, 10));
    const int handle = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    if (handle == -1) {
        ::kill(child, SIGKILL);
        return;
    }
    if (state_of(id).parent == self)
        (void)::syscall(SYS_pidfd_send_signal, handle, SIGKILL, nullptr, 0);
    posix::close_descriptor(handle);
}

// One look at the suite's children: ends each living one. Returns whether one still lived.
bool end_living_children(pid_t self) {
    DIR* all = ::opendir("/proc");
    if (all == nullptr)
        return false;
    bool living = false;
    while (const dirent* entry = ::readdir(all)) {
        const char* id = entry->d_name;
        if (id[0] < '0' || id[0] > '9')
            continue;
        const ProcessState process = state_of(id);
        if (process.parent != self || process.state == 'Z' || process.state == 'X')
            continue;
        living = true;
        end_child(id, self);
    }
    ::closedir(all);
    return living;
}

// Whether the suite has a child at all, living or not yet reaped; without one it need not
// look through /proc.
bool has_children() {
    siginfo_t info{};
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

}  // namespace

void keep_process_tree() {
    int records[2];
    int gone[2];
    int bell[2];
    if (::pipe2(records, O_CLOEXEC) != 0)
        return;
    if (::pipe2(gone, O_CLOEXEC) != 0) {
        posix::close_descriptor(records[0]);
        posix::close_descriptor(records[1]);
        return;
    }
    if (::pipe2(bell, O_CLOEXEC) != 0) {
        for (const int end : {records[0], records[1], gone[0], gone[1]})
            posix::close_descriptor(end);
        return;
    }
    // The keeper is a grandchild, left to init before the suite becomes a subreaper: it is
    // not among the children the suite ends, and a suite that started no other has none.
    const pid_t child = ::fork();
    if (child == 0) {
        if (::fork() == 0) {
            posix::close_descriptor(records[1]);
            posix::close_descriptor(gone[0]);
            posix::close_descriptor(bell[1]);
            keep(records[0], gone[1], bell[0]);
        }
        ::_exit(0);
    }
    posix::close_descriptor(records[0]);
    posix::close_descriptor(gone[1]);
    posix::close_descriptor(bell[0]);
    if (child != -1) {
        int status = 0;
        (void)posix::retry_on_eintr([&] { return ::waitpid(child, &status, 0); });
        keeper_pipe.store(records[1]);
        keeper_gone.store(gone[0]);
        keeper_bell.store(bell[1]);
    } else {
        posix::close_descriptor(records[1]);
        posix::close_descriptor(gone[0]);
        posix::close_descriptor(bell[1]);
    }
    (void)::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

void track_tool_group(std::intptr_t process_id) {
    tool_started.store(true);
    send_to_keeper(static_cast<KeeperRecord>(process_id));
}

void forget_tool_group(std::intptr_t process_id) {
    send_to_keeper(-static_cast<KeeperRecord>(process_id));
}

void end_process_tree() {
    if (tree_ended.exchange(true))
        return;
    const pid_t self = ::getpid();
    // A process ended by the previous look hands its own children to the suite before it
    // becomes a zombie, so the looks go on until every child is a zombie. One stuck in the
    // kernel does not hold the end for long.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    auto pause = std::chrono::microseconds(200);
    while (tool_started.load() && has_children() && end_living_children(self) &&
           std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(20000));
    }
    const int gone = keeper_gone.load();
    if (gone == -1)
        return;
    // The pipe stays open: a case thread still running after `--fail-fast` may write to it,
    // and a number closed here could by then name another file.
    send_to_keeper(0);
    char byte = 0;
    (void)posix::retry_on_eintr([&] { return ::write(keeper_bell.load(), &byte, 1); });
    while (posix::retry_on_eintr([&] { return ::read(gone, &byte, 1); }) > 0) {
    }
}

}  // namespace caserun
