/* What the POSIX floors share: a clock, a fatal error, a child started with three
 * close-on-exec pipes, and one poll loop that drains any number of output pipes on the
 * calling thread. Plain C: a floor is the least a program can do for the same work. */
#ifndef BENCH_FLOOR_POSIX_H
#define BENCH_FLOOR_POSIX_H

#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static inline void floor_die(const char* what) {
    fprintf(stderr, "floor failed: %s: %s\n", what, strerror(errno));
    exit(1);
}

static inline double floor_now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

/* The value of `--name value` in argv, else `fallback`. */
static inline const char* floor_option(int argc, char** argv, const char* name,
                                       const char* fallback) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (strcmp(argv[i], name) == 0)
            return argv[i + 1];
    }
    return fallback;
}

/* A started child and the parent's ends of its pipes. */
struct floor_child {
    pid_t pid;
    int input;
    int output;
    int error;
};

/* The size the suite's launcher gives the pipes it reads a tool's outputs from. */
#define FLOOR_OUTPUT_PIPE_SIZE (1 << 20)

/* Starts `path` with its standard streams on three fresh close-on-exec pipes, every other
 * descriptor closed and signals at their defaults, as a tool launcher must. The output pipes
 * are raised to 1 MiB where the system allows it, as the suite's launcher raises them: the
 * same work on both sides, and the same number of reads for a large output. */
static inline struct floor_child floor_spawn(const char* path, char* const* argv,
                                             char* const* envp) {
    int pipes[3][2];
    for (int i = 0; i < 3; ++i) {
        if (pipe2(pipes[i], O_CLOEXEC) != 0)
            floor_die("pipe2");
    }
    (void)fcntl(pipes[1][0], F_SETPIPE_SZ, FLOOR_OUTPUT_PIPE_SIZE);
    (void)fcntl(pipes[2][0], F_SETPIPE_SZ, FLOOR_OUTPUT_PIPE_SIZE);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&actions, pipes[0][0], 0);
    posix_spawn_file_actions_adddup2(&actions, pipes[1][1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipes[2][1], 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t every_signal, no_signal;
    sigfillset(&every_signal);
    sigemptyset(&no_signal);
    posix_spawnattr_setsigdefault(&attributes, &every_signal);
    posix_spawnattr_setsigmask(&attributes, &no_signal);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    struct floor_child child;
    const int failed = posix_spawn(&child.pid, path, &actions, &attributes, argv, envp);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(pipes[0][0]);
    close(pipes[1][1]);
    close(pipes[2][1]);
    if (failed != 0) {
        errno = failed;
        floor_die("posix_spawn");
    }
    child.input = pipes[0][1];
    child.output = pipes[1][0];
    child.error = pipes[2][0];
    return child;
}

/* The exit code of `pid` (128 + N for signal N). */
static inline int floor_wait(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) == -1) {
        if (errno != EINTR)
            floor_die("waitpid");
    }
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

/* Bytes read from one pipe, in a buffer that doubles as it fills. */
struct floor_bytes {
    char* data;
    size_t used;
    size_t capacity;
};

static inline void floor_bytes_free(struct floor_bytes* bytes) {
    free(bytes->data);
    bytes->data = NULL;
    bytes->used = bytes->capacity = 0;
}

/* Drains every descriptor of `fds` to its end on this thread, each into its `sinks` entry,
 * and closes it. */
static inline void floor_drain(const int* fds, struct floor_bytes* sinks, int count) {
    struct pollfd watched[16];
    int open = count;
    for (int i = 0; i < count; ++i) {
        watched[i].fd = fds[i];
        watched[i].events = POLLIN;
        watched[i].revents = 0;
    }
    while (open > 0) {
        if (poll(watched, (nfds_t)count, -1) < 0) {
            if (errno == EINTR)
                continue;
            floor_die("poll");
        }
        for (int i = 0; i < count; ++i) {
            if (watched[i].fd < 0 || watched[i].revents == 0)
                continue;
            struct floor_bytes* sink = &sinks[i];
            if (sink->capacity - sink->used < 4096) {
                const size_t grown = sink->capacity < 65536 ? 65536 : sink->capacity * 2;
                char* data = realloc(sink->data, grown);
                if (data == NULL)
                    floor_die("realloc");
                sink->data = data;
                sink->capacity = grown;
            }
            const ssize_t got =
                read(watched[i].fd, sink->data + sink->used, sink->capacity - sink->used);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                close(watched[i].fd);
                watched[i].fd = -1;
                --open;
                continue;
            }
            sink->used += (size_t)got;
        }
    }
}

/* One whole captured run without input: start, drain both outputs here, wait. Returns the
 * exit code; the captured bytes are dropped. */
static inline int floor_run_captured(const char* path, char* const* argv) {
    struct floor_child child = floor_spawn(path, argv, environ);
    close(child.input);
    int fds[2] = {child.output, child.error};
    struct floor_bytes sinks[2] = {{NULL, 0, 0}, {NULL, 0, 0}};
    floor_drain(fds, sinks, 2);
    const int status = floor_wait(child.pid);
    floor_bytes_free(&sinks[0]);
    floor_bytes_free(&sinks[1]);
    return status;
}

static inline void floor_write_all(int fd, const char* text, size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, text, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            floor_die("write");
        text += written;
        size -= (size_t)written;
    }
}

/* The result line of a passed case is three writes on standard output, each going out at
 * once, as the console formats write it (a flushed stream): the name fragment, the result
 * word, the line end. A serial run writes the name before the case runs and the rest after
 * it; a parallel one writes all three once the case is done, holding a lock around them so
 * that lines never interleave. */
static inline void floor_name_fragment(const char* name) {
    char fragment[512];
    const int size = snprintf(fragment, sizeof fragment, "test %s ... ", name);
    floor_write_all(1, fragment, (size_t)size);
}

static inline void floor_result_word(void) {
    floor_write_all(1, "ok", 2);
    floor_write_all(1, "\n", 1);
}

static inline void floor_result_line(const char* name, pthread_mutex_t* lock) {
    pthread_mutex_lock(lock);
    floor_name_fragment(name);
    floor_result_word();
    pthread_mutex_unlock(lock);
}

static inline int floor_compare_doubles(const void* a, const void* b) {
    const double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

#endif
