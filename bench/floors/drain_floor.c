/* The floor under capturing a tool that floods both outputs: posix_spawn with three
 * close-on-exec pipes, the input closed, two reader threads reading straight into buffers of
 * the final size (allocated up front, one byte more for the read that sees the end), wait.
 * With --poll, the floor of a capture without threads instead: one poll loop on the calling
 * thread reads both (non-blocking) outputs into buffers of the final size. Either way the
 * output pipes are 1 MiB, as the suite's launcher makes them.
 *   drain_floor --child PATH --bytes N [--poll]   (the child writes N bytes to each stream)
 * Prints the throughput and the peak resident size of this process, as a JSON line. */
#include "floor_posix.h"

#include <sys/resource.h>

struct reader {
    int fd;
    char* data;
    size_t capacity;
    size_t used;
};

static void* read_all(void* argument) {
    struct reader* r = argument;
    for (;;) {
        const ssize_t got = read(r->fd, r->data + r->used, r->capacity - r->used);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        r->used += (size_t)got;
    }
    close(r->fd);
    return NULL;
}

/* Both readers on this thread: each is read whenever poll says it has bytes, until the pipe
 * is empty, then the next. */
static void read_both_here(struct reader* readers) {
    struct pollfd watched[2];
    int open = 2;
    for (int i = 0; i < 2; ++i) {
        if (fcntl(readers[i].fd, F_SETFL, O_NONBLOCK) != 0)
            floor_die("fcntl");
        watched[i].fd = readers[i].fd;
        watched[i].events = POLLIN;
        watched[i].revents = 0;
    }
    while (open > 0) {
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            floor_die("poll");
        }
        for (int i = 0; i < 2; ++i) {
            if (watched[i].fd < 0 || watched[i].revents == 0)
                continue;
            struct reader* r = &readers[i];
            for (;;) {
                const ssize_t got = read(r->fd, r->data + r->used, r->capacity - r->used);
                if (got > 0) {
                    r->used += (size_t)got;
                    continue;
                }
                if (got < 0 && errno == EINTR)
                    continue;
                if (got < 0 && errno == EAGAIN)
                    break;
                close(r->fd);
                watched[i].fd = -1;
                --open;
                break;
            }
        }
    }
}

int main(int argc, char** argv) {
    const char* child = floor_option(argc, argv, "--child", NULL);
    const char* bytes_text = floor_option(argc, argv, "--bytes", NULL);
    if (child == NULL || bytes_text == NULL) {
        fprintf(stderr, "usage: drain_floor --child PATH --bytes N\n");
        return 2;
    }
    int one_thread = 0;
    for (int i = 1; i < argc; ++i)
        one_thread |= strcmp(argv[i], "--poll") == 0;
    const size_t bytes = strtoull(bytes_text, NULL, 10);
    char* child_argv[] = {(char*)child, (char*)bytes_text, NULL};
    const double start = floor_now();
    struct floor_child started = floor_spawn(child, child_argv, environ);
    close(started.input);
    struct reader readers[2] = {{started.output, malloc(bytes + 1), bytes + 1, 0},
                                {started.error, malloc(bytes + 1), bytes + 1, 0}};
    for (int i = 0; i < 2; ++i) {
        if (readers[i].data == NULL)
            floor_die("malloc");
    }
    if (one_thread) {
        read_both_here(readers);
    } else {
        pthread_t threads[2];
        for (int i = 0; i < 2; ++i) {
            if (pthread_create(&threads[i], NULL, read_all, &readers[i]) != 0)
                floor_die("pthread_create");
        }
        for (int i = 0; i < 2; ++i)
            pthread_join(threads[i], NULL);
    }
    const int status = floor_wait(started.pid);
    const double elapsed = floor_now() - start;
    if (status != 0 || readers[0].used != bytes || readers[1].used != bytes) {
        fprintf(stderr, "floor failed: the child failed or bytes were lost\n");
        return 1;
    }
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    printf(
        "{\"mode\": \"%s\", \"seconds\": %.9f, \"bytes_per_second\": %.1f, "
        "\"peak_resident_bytes\": %.0f}\n",
        one_thread ? "poll" : "threads", elapsed, 2.0 * (double)bytes / elapsed,
        (double)usage.ru_maxrss * 1024.0);
    free(readers[0].data);
    free(readers[1].data);
    return 0;
}
