#include "base/tool_descent_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace caserun::posix {

namespace {

// A path "/proc/<id>/stat" built by hand: nothing here may allocate or format.
void stat_path(pid_t id, char (&path)[32]) {
    char digits[16];
    int count = 0;
    for (unsigned value = static_cast<unsigned>(id); count == 0 || value != 0; value /= 10)
        digits[count++] = static_cast<char>('0' + value % 10);
    std::memcpy(path, "/proc/", 6);
    int at = 6;
    while (count > 0)
        path[at++] = digits[--count];
    std::memcpy(path + at, "/stat", 6);
}

// The number at `text`, moving past it; -1 when there is none.
long long take_number(const char*& text) {
    while (*text == ' ')
        ++text;
    bool negative = false;
    if (*text == '-') {
        negative = true;
        ++text;
    }
    if (*text < '0' || *text > '9')
        return -1;
    long long value = 0;
    while (*text >= '0' && *text <= '9')
        value = value * 10 + (*text++ - '0');
    return negative ? -value : value;
}

int send_signal(int handle, int signal) {
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, handle, signal, nullptr, 0));
}

}  // namespace

void each_process_id(void (*visit)(pid_t id, void* context), void* context) {
    const int directory = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory == -1)
        return;
    alignas(8) char entries[16384];
    for (;;) {
        const long got = ::syscall(SYS_getdents64, directory, entries, sizeof entries);
        if (got <= 0)
            break;
        for (long at = 0; at < got;) {
            // struct linux_dirent64: inode (8), offset (8), record length (2), type (1), name.
            unsigned short length = 0;
            std::memcpy(&length, entries + at + 16, sizeof length);
            const char* name = entries + at + 19;
            at += length;
            if (*name < '0' || *name > '9')
                continue;
            const long long id = take_number(name);
            if (id > 0 && *name == '\0')
                visit(static_cast<pid_t>(id), context);
        }
    }
    ::close(directory);
}

namespace {

long index_of(const HeldProcess* held, std::size_t count, pid_t id) {
    for (std::size_t i = 0; i < count; ++i) {
        if (held[i].id == id)
            return static_cast<long>(i);
    }
    return -1;
}

// Whether process `id` (parent and group as read) belongs to what `held` holds: its parent is
// held, or it is in the group of a held tool that leads one; checked with the holders still
// there, so that the numbers read named them.
bool belongs(const HeldProcess* held, std::size_t tools, std::size_t count, pid_t parent,
             pid_t group) {
    const long by_parent = index_of(held, count, parent);
    if (by_parent != -1 && still_there(held[by_parent].handle))
        return true;
    const long by_group = index_of(held, tools, group);
    return by_group != -1 && held[by_group].leads_group && still_there(held[by_group].handle);
}

}  // namespace

int open_process_handle(pid_t id) {
    return static_cast<int>(::syscall(SYS_pidfd_open, id, 0));
}

bool still_there(int handle) {
    return handle != -1 && send_signal(handle, 0) == 0;
}

bool parent_and_group(pid_t id, pid_t& parent, pid_t& group) {
    char path[32];
    stat_path(id, path);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd == -1)
        return false;
    char text[512];
    ssize_t got;
    do {
        got = ::read(fd, text, sizeof text - 1);
    } while (got == -1 && errno == EINTR);
    ::close(fd);
    if (got <= 0)
        return false;
    text[got] = '\0';
    // The name may hold blanks and parentheses; the fields go on after its last ')': the
    // state, the parent, the group.
    const char* after_name = std::strrchr(text, ')');
    if (after_name == nullptr || after_name[1] != ' ' || after_name[2] == '\0')
        return false;
    const char* fields = after_name + 3;
    const long long parent_id = take_number(fields);
    const long long group_id = take_number(fields);
    if (parent_id < 0 || group_id < 0)
        return false;
    parent = static_cast<pid_t>(parent_id);
    group = static_cast<pid_t>(group_id);
    return true;
}

void end_tools_and_descendants(HeldProcess* held, std::size_t tools, std::size_t capacity) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < tools; ++i) {
        if (still_there(held[i].handle)) {
            (void)send_signal(held[i].handle, SIGSTOP);
            held[count++] = held[i];
        }
    }
    tools = count;
    const pid_t self = ::getpid();
    // Each look finds the processes whose parent or group was held by the look before; a
    // stopped process starts no other, so the looks end.
    for (int look = 0; look < 64 && count > 0; ++look) {
        const std::size_t before = count;
        each_process_id([&](pid_t id) {
            pid_t parent = 0;
            pid_t group = 0;
            if (count == capacity || id == self || index_of(held, count, id) != -1 ||
                !parent_and_group(id, parent, group) ||
                !belongs(held, tools, count, parent, group)) {
                return;
            }
            const int handle = open_process_handle(id);
            if (handle == -1)
                return;
            // Read again through the descriptor's life: what /proc says now is of the process
            // the descriptor holds when it is still there after the reading.
            if (parent_and_group(id, parent, group) && still_there(handle) &&
                belongs(held, tools, count, parent, group)) {
                (void)send_signal(handle, SIGSTOP);
                held[count++] = {id, handle, false};
            } else {
                ::close(handle);
            }
        });
        if (count == before)
            break;
    }
    for (std::size_t i = 0; i < count; ++i)
        (void)send_signal(held[i].handle, SIGKILL);
    for (std::size_t i = tools; i < count; ++i)
        ::close(held[i].handle);
}

}  // namespace caserun::posix
