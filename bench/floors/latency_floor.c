/* The floor under one captured run: posix_spawn with three close-on-exec pipes, the input
 * closed, both outputs drained by poll on the calling thread (no other thread), wait.
 *   latency_floor --child PATH [--count N]
 * Runs N captured runs in a row and prints the median time of one, as a JSON line. With
 * --count 1, timed from outside, it is the floor of a whole process doing one run. */
#include "floor_posix.h"

int main(int argc, char** argv) {
    const char* child = floor_option(argc, argv, "--child", NULL);
    const long count = strtol(floor_option(argc, argv, "--count", "1000"), NULL, 10);
    if (child == NULL || count < 1) {
        fprintf(stderr, "usage: latency_floor --child PATH [--count N]\n");
        return 2;
    }
    char* child_argv[] = {(char*)child, NULL};
    double* times = malloc((size_t)count * sizeof *times);
    for (long i = 0; i < count; ++i) {
        const double start = floor_now();
        if (floor_run_captured(child, child_argv) != 0) {
            fprintf(stderr, "floor failed: the child failed\n");
            return 1;
        }
        times[i] = floor_now() - start;
    }
    qsort(times, (size_t)count, sizeof *times, floor_compare_doubles);
    printf("{\"mode\": \"floor\", \"count\": %ld, \"median_seconds\": %.9f}\n", count, times[count / 2]);
    free(times);
    return 0;
}
