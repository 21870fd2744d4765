#pragma once
// The raw forms the launcher is measured against: a `posix_spawn` with three pipes set up the
// way the launcher sets up a tool (standard streams on the pipes, every other descriptor
// closed, signals at their defaults), and reader threads that drain a pipe and nothing else.

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/bench_report.h"

extern char** environ;

namespace bench {

/// A started child and the parent's ends of its three pipes.
struct RawChild {
    pid_t pid = -1;
    int input = -1;
    int output = -1;
    int error = -1;
};

/// Starts `path` with three fresh pipes. Dies on failure: a benchmark has no use for errors.
inline RawChild raw_spawn(const char* path, char* const* argv, char* const* envp = environ) {
    int pipes[3][2];
    for (auto& ends : pipes) {
        if (::pipe2(ends, O_CLOEXEC) != 0)
            die(std::string("pipe2: ") + std::strerror(errno));
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&actions, pipes[0][0], 0);
    posix_spawn_file_actions_adddup2(&actions, pipes[1][1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipes[2][1], 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t every_signal;
    sigset_t no_signal;
    sigfillset(&every_signal);
    sigemptyset(&no_signal);
    posix_spawnattr_setsigdefault(&attributes, &every_signal);
    posix_spawnattr_setsigmask(&attributes, &no_signal);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    RawChild child;
    const int failed = posix_spawn(&child.pid, path, &actions, &attributes, argv, envp);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipes[0][0]);
    ::close(pipes[1][1]);
    ::close(pipes[2][1]);
    if (failed != 0)
        die(std::string("posix_spawn: ") + std::strerror(failed));
    child.input = pipes[0][1];
    child.output = pipes[1][0];
    child.error = pipes[2][0];
    return child;
}

/// Waits for `pid` and returns its exit code (128 + N for signal N).
inline int raw_wait(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) == -1) {
        if (errno != EINTR)
            die(std::string("waitpid: ") + std::strerror(errno));
    }
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

/// One pipe drained to its end, into a buffer (grown by `realloc`, or reserved up front) or
/// into nothing.
struct DrainJob {
    int descriptor = -1;
    bool keep = true;
    char* data = nullptr;
    std::size_t used = 0;
    std::size_t capacity = 0;

    DrainJob() = default;
    DrainJob(const DrainJob&) = delete;
    DrainJob& operator=(const DrainJob&) = delete;
    ~DrainJob() { std::free(data); }

    void reserve(std::size_t bytes) {
        data = static_cast<char*>(std::realloc(data, bytes));
        capacity = bytes;
    }

    void run() {
        char scratch[4096];
        for (;;) {
            char* room = scratch;
            std::size_t size = sizeof scratch;
            if (keep) {
                if (used == capacity)
                    reserve(capacity < 65536 ? 65536 : capacity * 2);
                room = data + used;
                size = capacity - used;
            }
            const ssize_t got = ::read(descriptor, room, size);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            used += static_cast<std::size_t>(got);
        }
        ::close(descriptor);
    }
};

inline void* drain_main(void* job) {
    static_cast<DrainJob*>(job)->run();
    return nullptr;
}

/// Starts a thread that drains `job`, with a stack of `stack_size` bytes.
inline pthread_t start_drain(DrainJob& job, std::size_t stack_size) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stack_size);
    pthread_t thread;
    const int failed = ::pthread_create(&thread, &attributes, &drain_main, &job);
    pthread_attr_destroy(&attributes);
    if (failed != 0)
        die(std::string("pthread_create: ") + std::strerror(failed));
    return thread;
}

/// Drains both outputs on the calling thread with `poll`, as a single-threaded launcher would;
/// the bytes are counted and dropped.
inline void drain_both_here(DrainJob& output, DrainJob& error) {
    pollfd watched[2] = {{output.descriptor, POLLIN, 0}, {error.descriptor, POLLIN, 0}};
    DrainJob* jobs[2] = {&output, &error};
    int open = 2;
    char scratch[65536];
    while (open > 0) {
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            die(std::string("poll: ") + std::strerror(errno));
        }
        for (int i = 0; i < 2; ++i) {
            if (watched[i].fd < 0 || watched[i].revents == 0)
                continue;
            const ssize_t got = ::read(watched[i].fd, scratch, sizeof scratch);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                ::close(watched[i].fd);
                watched[i].fd = -1;
                --open;
                continue;
            }
            jobs[i]->used += static_cast<std::size_t>(got);
        }
    }
}

}  // namespace bench
