/* The floor under many trivial cases: each case's body does nothing, and its result line goes
 * to standard output (buffered, as a file takes it).
 *   case_threads_floor --cases N [--threads T] [--inline]
 * T threads (default 1: the main thread) take the next case from a shared counter. Each runs
 * the case's body on a thread made for the case and joins it before taking the next; with
 * --inline it calls the body itself, so the difference between the two is what a thread per
 * case costs. */
#include "floor_posix.h"

#include <pthread.h>
#include <stdatomic.h>

static long total_cases;
static int thread_per_case = 1;
static atomic_long next_case;
static atomic_long passed;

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
        if (thread_per_case) {
            pthread_t thread;
            if (pthread_create(&thread, NULL, case_body, NULL) != 0)
                floor_die("pthread_create");
            pthread_join(thread, NULL);
        } else {
            case_body(NULL);
        }
        /* stdio locks the stream, so lines from several threads never interleave. */
        printf("test case_%05ld ... ok\n", number);
    }
}

int main(int argc, char** argv) {
    total_cases = strtol(floor_option(argc, argv, "--cases", "10000"), NULL, 10);
    const long threads = strtol(floor_option(argc, argv, "--threads", "1"), NULL, 10);
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--inline") == 0)
            thread_per_case = 0;
    }
    if (total_cases < 1 || threads < 1) {
        fprintf(stderr, "usage: case_threads_floor --cases N [--threads T] [--inline]\n");
        return 2;
    }
    printf("\nrunning %ld tests\n", total_cases);
    if (threads == 1) {
        take_cases(NULL);
    } else {
        pthread_t* workers = malloc((size_t)threads * sizeof *workers);
        for (long i = 0; i < threads; ++i) {
            if (pthread_create(&workers[i], NULL, take_cases, NULL) != 0)
                floor_die("pthread_create");
        }
        for (long i = 0; i < threads; ++i)
            pthread_join(workers[i], NULL);
        free(workers);
    }
    const long ok = atomic_load(&passed);
    printf("\ntest result: ok. %ld passed; 0 failed\n\n", ok);
    return ok == total_cases ? 0 : 1;
}
