/* The floor under many trivial cases: each case's body does nothing, and its result line goes
 * to standard output as the console formats write it (three writes, each flushed).
 *   case_threads_floor --cases N [--threads T] [--inline]
 * T threads (default 1: the main thread) take the next case from a shared counter. Each runs
 * the case's body on a thread made for the case and joins it before taking the next, as the
 * suite must start every case on a thread of its own; with --inline it calls the body itself,
 * so the difference between the two is what a thread per case costs. A serial run writes the
 * case's name before the case and the result word after it; a parallel one writes the whole
 * line after the case, under a lock. */
#include "floor_posix.h"

#include <stdatomic.h>

static long total_cases;
static long worker_count = 1;
static int thread_per_case = 1;
static atomic_long next_case;
static atomic_long passed;
static pthread_mutex_t output_lock = PTHREAD_MUTEX_INITIALIZER;

/* A trivial case: its body returns at once and the case passes. */
static void* case_body(void* unused) {
    (void)unused;
    atomic_fetch_add_explicit(&passed, 1, memory_order_relaxed);
    return NULL;
}

static void* take_cases(void* unused) {
    (void)unused;
    for (;;) {
        const long number = atomic_fetch_add(&next_case, 1);
        if (number >= total_cases)
            return NULL;
        char name[32];
        snprintf(name, sizeof name, "case_%05ld", number);
        if (worker_count == 1)
            floor_name_fragment(name);
        if (thread_per_case) {
            pthread_t thread;
            if (pthread_create(&thread, NULL, case_body, NULL) != 0)
                floor_die("pthread_create");
            pthread_join(thread, NULL);
        } else {
            case_body(NULL);
        }
        if (worker_count == 1)
            floor_result_word();
        else
            floor_result_line(name, &output_lock);
    }
}

int main(int argc, char** argv) {
    total_cases = strtol(floor_option(argc, argv, "--cases", "10000"), NULL, 10);
    worker_count = strtol(floor_option(argc, argv, "--threads", "1"), NULL, 10);
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--inline") == 0)
            thread_per_case = 0;
    }
    if (total_cases < 1 || worker_count < 1) {
        fprintf(stderr, "usage: case_threads_floor --cases N [--threads T] [--inline]\n");
        return 2;
    }
    char header[64];
    const int header_size = snprintf(header, sizeof header, "\nrunning %ld tests\n", total_cases);
    floor_write_all(1, header, (size_t)header_size);
    if (worker_count == 1) {
        take_cases(NULL);
    } else {
        pthread_t* workers = malloc((size_t)worker_count * sizeof *workers);
        for (long i = 0; i < worker_count; ++i) {
            if (pthread_create(&workers[i], NULL, take_cases, NULL) != 0)
                floor_die("pthread_create");
        }
        for (long i = 0; i < worker_count; ++i)
            pthread_join(workers[i], NULL);
        free(workers);
    }
    const long ok = atomic_load(&passed);
    char summary[128];
    const int summary_size =
        snprintf(summary, sizeof summary, "\ntest result: ok. %ld passed; 0 failed\n\n", ok);
    floor_write_all(1, summary, (size_t)summary_size);
    return ok == total_cases ? 0 : 1;
}
