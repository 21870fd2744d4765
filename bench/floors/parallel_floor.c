/* The floor under many captured runs at once: T persistent threads, each taking the next run
 * from a shared counter and doing it as latency_floor does (posix_spawn, three close-on-exec
 * pipes, poll on the thread, wait), with no lock around the start.
 *   parallel_floor --count N --threads T -- CHILD [ARGUMENTS...]
 * Prints the wall time of all N runs, as a JSON line. */
#include "floor_posix.h"

#include <pthread.h>
#include <stdatomic.h>

static atomic_long next_run;
static long total_runs;
static char** child_argv;
static atomic_int failures;

static void* worker(void* unused) {
    (void)unused;
    while (atomic_fetch_add(&next_run, 1) < total_runs) {
        if (floor_run_captured(child_argv[0], child_argv) != 0)
            atomic_fetch_add(&failures, 1);
    }
    return NULL;
}

int main(int argc, char** argv) {
    int command = 1;
    while (command < argc && strcmp(argv[command], "--") != 0)
        ++command;
    if (command + 1 >= argc) {
        fprintf(stderr, "usage: parallel_floor --count N --threads T -- CHILD [ARGUMENTS...]\n");
        return 2;
    }
    total_runs = strtol(floor_option(command, argv, "--count", "1000"), NULL, 10);
    const long threads = strtol(floor_option(command, argv, "--threads", "1"), NULL, 10);
    child_argv = argv + command + 1;
    pthread_t* workers = malloc((size_t)threads * sizeof *workers);
    const double start = floor_now();
    for (long i = 0; i < threads; ++i) {
        if (pthread_create(&workers[i], NULL, worker, NULL) != 0)
            floor_die("pthread_create");
    }
    for (long i = 0; i < threads; ++i)
        pthread_join(workers[i], NULL);
    const double elapsed = floor_now() - start;
    free(workers);
    if (atomic_load(&failures) != 0) {
        fprintf(stderr, "floor failed: %d runs failed\n", atomic_load(&failures));
        return 1;
    }
    printf("{\"mode\": \"floor\", \"count\": %ld, \"threads\": %ld, \"seconds\": %.9f}\n", total_runs,
           threads, elapsed);
    return 0;
}
