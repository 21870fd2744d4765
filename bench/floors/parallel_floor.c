/* The floor under many captured runs at once: T persistent threads, each taking the next run
 * from a shared counter and doing it as latency_floor does (posix_spawn, three close-on-exec
 * pipes, poll on the thread, wait), with no lock around the start.
 *   parallel_floor --count N --threads T [--as-cases] -- CHILD [ARGUMENTS...]
 * With --as-cases each run is a case as the suite must run one: on a thread made for it and
 * joined, its result line written to standard output as the console formats write it (three
 * writes, each flushed; a serial run writes the name before the case, a parallel one the whole
 * line after it, under a lock).
 * Prints the wall time of all N runs, as a JSON line (on standard error with --as-cases, whose
 * standard output holds the result lines). */
#include "floor_posix.h"

#include <stdatomic.h>

static atomic_long next_run;
static long total_runs;
static long worker_count;
static int as_cases;
static char** child_argv;
static atomic_int failures;
static pthread_mutex_t output_lock = PTHREAD_MUTEX_INITIALIZER;

static void* one_run(void* unused) {
    (void)unused;
    if (floor_run_captured(child_argv[0], child_argv) != 0)
        atomic_fetch_add(&failures, 1);
    return NULL;
}

static void* worker(void* unused) {
    (void)unused;
    for (;;) {
        const long number = atomic_fetch_add(&next_run, 1);
        if (number >= total_runs)
            return NULL;
        if (!as_cases) {
            one_run(NULL);
            continue;
        }
        char name[32];
        snprintf(name, sizeof name, "case_%04ld", number);
        if (worker_count == 1)
            floor_name_fragment(name);
        pthread_t thread;
        if (pthread_create(&thread, NULL, one_run, NULL) != 0)
            floor_die("pthread_create");
        pthread_join(thread, NULL);
        if (worker_count == 1)
            floor_result_word();
        else
            floor_result_line(name, &output_lock);
    }
}

int main(int argc, char** argv) {
    int command = 1;
    while (command < argc && strcmp(argv[command], "--") != 0)
        ++command;
    if (command + 1 >= argc) {
        fprintf(stderr, "usage: parallel_floor --count N --threads T [--as-cases] -- CHILD [ARGUMENTS...]\n");
        return 2;
    }
    total_runs = strtol(floor_option(command, argv, "--count", "1000"), NULL, 10);
    worker_count = strtol(floor_option(command, argv, "--threads", "1"), NULL, 10);
    for (int i = 1; i < command; ++i)
        as_cases |= strcmp(argv[i], "--as-cases") == 0;
    child_argv = argv + command + 1;
    pthread_t* workers = malloc((size_t)worker_count * sizeof *workers);
    const double start = floor_now();
    for (long i = 0; i < worker_count; ++i) {
        if (pthread_create(&workers[i], NULL, worker, NULL) != 0)
            floor_die("pthread_create");
    }
    for (long i = 0; i < worker_count; ++i)
        pthread_join(workers[i], NULL);
    const double elapsed = floor_now() - start;
    free(workers);
    if (atomic_load(&failures) != 0) {
        fprintf(stderr, "floor failed: %d runs failed\n", atomic_load(&failures));
        return 1;
    }
    fprintf(as_cases ? stderr : stdout,
            "{\"mode\": \"floor\", \"count\": %ld, \"threads\": %ld, \"seconds\": %.9f}\n", total_runs,
            worker_count, elapsed);
    return 0;
}
