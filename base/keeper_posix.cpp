// The keeper's life, in the forked child: only calls that are safe after a fork from a process
// with threads (the suite's other threads may hold the allocator's locks), so no allocation;
// its tables are static, untouched (and so not copied) in the suite.

#include "base/keeper_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/tool_descent_posix.h"

namespace caserun::posix {

namespace {

// The descriptor the keeper keeps its socket on, after the three standard streams.
constexpr int channel_descriptor = 3;

// How long the keeper rests after reading records. Records sent meanwhile wait in the socket,
// and a send that nobody waits on wakes nobody: the keeper wakes at most this often however
// many tools start. Only the suite's end cuts a rest short: the suite hangs up after its
// goodbye, and the system hangs up for a suite killed outright.
constexpr int rest_ms = 10;
// How long the suite's end waits for the keeper before it kills it.
constexpr int gone_within_ms = 1000;

// The tools running, as far as the suite has said; a tool beyond the table is not held, and
// so never signalled.
constexpr std::size_t table_size = 4096;
HeldProcess tools[table_size];
std::size_t tool_count = 0;
// Room for the tools and what descends from them when they are ended.
constexpr std::size_t ending_size = 16384;
HeldProcess ending[ending_size];

// Closes every descriptor but `kept`; through /proc where the system has no `close_range`.
void close_all_but(int kept) {
    const bool below_closed = kept == 0 || ::syscall(SYS_close_range, 0, kept - 1, 0) == 0;
    if (below_closed && ::syscall(SYS_close_range, kept + 1, ~0U, 0) == 0)
        return;
    const int directory = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory == -1)
        return;
    alignas(8) char entries[4096];
    for (;;) {
        const long got = ::syscall(SYS_getdents64, directory, entries, sizeof entries);
        if (got <= 0)
            break;
        for (long at = 0; at < got;) {
            unsigned short length = 0;
            std::memcpy(&length, entries + at + 16, sizeof length);
            const char* name = entries + at + 19;
            at += length;
            int fd = 0;
            bool number = *name != '\0';
            for (; *name != '\0'; ++name) {
                number = number && *name >= '0' && *name <= '9';
                fd = fd * 10 + (*name - '0');
            }
            if (number && fd != kept && fd != directory)
                ::close(fd);
        }
    }
    ::close(directory);
}

// The keeper holds nothing of the suite's (an engine waits for its outputs to close, and an
// inherited descriptor is no business of it): the standard streams are /dev/null, the socket
// is on 3, and nothing else is open, whatever the suite inherited or closed and whatever the
// limit on descriptors.
void settle_descriptors(int channel) {
    close_all_but(channel);
    if (channel != channel_descriptor) {
        if (::dup3(channel, channel_descriptor, O_CLOEXEC) == -1)
            ::_exit(0);
        ::close(channel);
    }
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int stream = 0; null == 0 && stream < 3; ++stream) {
        if (stream != 0)
            ::dup3(null, stream, O_CLOEXEC);
    }
    // The tools' descriptors come on top; as many as the hard limit allows.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

void forget(std::int64_t id) {
    for (std::size_t i = 0; i < tool_count; ++i) {
        if (tools[i].id == id) {
            ::close(tools[i].handle);
            tools[i] = tools[--tool_count];
            return;
        }
    }
}

// The suite has gone without goodbye: ends every tool it still ran, with its descendants.
[[noreturn]] void end_what_is_left() {
    for (std::size_t i = 0; i < tool_count; ++i)
        ending[i] = tools[i];
    end_tools_and_descendants(ending, tool_count, ending_size);
    ::_exit(0);
}

// Takes one record; true when there was none. The end of the socket (or an error) means the
// suite has gone.
bool take_record() {
    KeeperRecord record;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    iovec data{&record, sizeof record};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t got = ::recvmsg(channel_descriptor, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (got == -1 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return true;
    if (got <= 0)
        end_what_is_left();
    int handle = -1;
    for (cmsghdr* part = CMSG_FIRSTHDR(&message); part != nullptr;
         part = CMSG_NXTHDR(&message, part)) {
        if (part->cmsg_level == SOL_SOCKET && part->cmsg_type == SCM_RIGHTS)
            std::memcpy(&handle, CMSG_DATA(part), sizeof handle);
    }
    if (got != sizeof record) {
        if (handle != -1)
            ::close(handle);
        return false;
    }
    if (record.kind == KeeperRecord::goodbye)
        ::_exit(0);
    if (record.kind == KeeperRecord::tool_ending) {
        forget(record.id);
    } else if (record.kind == KeeperRecord::tool_started && handle != -1) {
        if (tool_count < table_size) {
            tools[tool_count++] = {static_cast<pid_t>(record.id), handle, record.leads_group != 0};
            return false;
        }
    }
    if (handle != -1)
        ::close(handle);
    return false;
}

[[noreturn]] void keep(int channel) {
    sigset_t all;
    sigfillset(&all);
    ::sigprocmask(SIG_SETMASK, &all, nullptr);
    ::setsid();
    (void)::prctl(PR_SET_NAME, "caserun-keeper");
    settle_descriptors(channel);
    for (;;) {
        pollfd wait = {channel_descriptor, POLLIN, 0};
        if (::poll(&wait, 1, -1) == -1 && errno != EINTR)
            end_what_is_left();
        if ((wait.revents & POLLNVAL) != 0)
            ::_exit(0);
        // Everything there is, then a rest.
        while (!take_record()) {
        }
        pollfd hang_up = {channel_descriptor, 0, 0};
        (void)::poll(&hang_up, 1, rest_ms);
    }
}

}  // namespace

bool start_keeper(int& channel, pid_t& keeper) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
        return false;
    // The keeper is the suite's child, so that the suite can wait at its end until the keeper
    // has gone. The system's fork keeps the sanitizers' locks whole; no signal handler of the
    // suite runs in the child, which blocks every signal before it leaves the suite's group.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t child = ::fork();
    if (child == 0)
        keep(ends[1]);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(ends[1]);
    if (child == -1) {
        ::close(ends[0]);
        return false;
    }
    channel = ends[0];
    keeper = child;
    return true;
}

void send_to_keeper(int channel, const KeeperRecord& record, int handle) {
    iovec data{const_cast<KeeperRecord*>(&record), sizeof record};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    if (handle != -1) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* part = CMSG_FIRSTHDR(&message);
        part->cmsg_level = SOL_SOCKET;
        part->cmsg_type = SCM_RIGHTS;
        part->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(part), &handle, sizeof handle);
    }
    // A keeper that is gone makes the send fail with EPIPE, not a signal.
    ssize_t sent;
    do {
        sent = ::sendmsg(channel, &message, MSG_NOSIGNAL);
    } while (sent == -1 && errno == EINTR);
}

void let_keeper_go(int channel, pid_t keeper) {
    send_to_keeper(channel, {0, KeeperRecord::goodbye, 0}, -1);
    (void)::shutdown(channel, SHUT_RDWR);
    if (keeper == 0)
        return;
    // A keeper held stopped (or stuck) does not hold the end: after a second it is killed,
    // which is safe for a child not yet reaped, whose number names nobody else.
    const int handle = open_process_handle(keeper);
    if (handle != -1) {
        pollfd ended = {handle, POLLIN, 0};
        while (::poll(&ended, 1, gone_within_ms) == -1 && errno == EINTR) {
        }
        if (ended.revents == 0)
            ::kill(keeper, SIGKILL);
        ::close(handle);
    }
    int status = 0;
    while (::waitpid(keeper, &status, 0) == -1 && errno == EINTR) {
    }
}

}  // namespace caserun::posix
