/* The floor under many trivial cases: each case's body does nothing, and its result line goes
 * to standard output (buffered, as a file takes it).
 *   case_threads_floor --cases N                one case after another, each on a thread made
 *                                               for it and joined before the next starts
 *   case_threads_floor --cases N --inline       one after another, each body called on the
 *                                               main thread: the difference to the above is
 *                                               what a thread per case costs
 *   case_threads_floor --cases N --threads T    T persistent threads taking the next case from
 *                                               a shared counter, no thread per case */
#include "floor_posix.h"

#include <pthread.h>
#include <stdatomic.h>

static long total_cases;
static atomic_long next_case;
static atomic_long passed;

/* A trivial case: its body returns at once and the case passes. */
static void* case_body(void* number) {
    (void)number;
    atomic_fetch_add_explicit(&passed, 1, memory_order_relaxed);
    return NULL;
}

static void report(long number) {
    /* stdio locks the stream, so lines from several threads never interleave. */
    printf("test case_%05ld ... ok\n", number);
}

static void* worker(void* unused) {
    (void)unused;
    for (;;) {
        const long number = atomic_fetch_add(&next_case, 1);
        if (number >= total_cases)
            return NULL;
        case_body(NULL);
        report(number);
    }
}

int main(int argc, char** argv) {
    total_cases = strtol(floor_option(argc, argv, "--cases", "10000"), NULL, 10);
    const long threads = strtol(floor_option(argc, argv, "--threads", "1"), NULL, 10);
    int inline_bodies = 0;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--inline") == 0)
            inline_bodies = 1;
    }
    if (total_cases < 1 || threads < 1) {
        fprintf(stderr, "usage: case_threads_floor --cases N [--inline | --threads T]\n");
        return 2;
    }
    printf("\nrunning %ld tests\n", total_cases);
    if (threads > 1) {
        pthread_t* workers = malloc((size_t)threads * sizeof *workers);
        for (long i = 0; i < threads; ++i) {
            if (pthread_create(&workers[i], NULL, worker, NULL) != 0)
                floor_die("pthread_create");
        }
        for (long i = 0; i < threads; ++i)
            pthread_join(workers[i], NULL);
        free(workers);
    } else {
        for (long number = 0; number < total_cases; ++number) {
            if (inline_bodies) {
                case_body(NULL);
            } else {
                pthread_t thread;
                if (pthread_create(&thread, NULL, case_body, NULL) != 0)
                    floor_die("pthread_create");
                pthread_join(thread, NULL);
            }
            report(number);
        }
    }
    const long ok = atomic_load(&passed);
    printf("\ntest result: ok. %ld passed; 0 failed\n\n", ok);
    return ok == total_cases ? 0 : 1;
}
