// Wall time of whole processes: starts `command...` `--count` times in a row, each with its
// standard output on `--stdout` (default /dev/null; a file is truncated for every run) and its
// standard error on /dev/null, waits for each, and prints the median, minimum and maximum.
// Usage: bench_process_time [--count N] [--stdout PATH] -- command [arguments...]

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_report.h"

extern char** environ;

int main(int argc, char** argv) {
    int command_start = 1;
    while (command_start < argc && std::strcmp(argv[command_start], "--") != 0)
        ++command_start;
    if (command_start + 1 >= argc)
        bench::die("usage: bench_process_time [options] -- command...");
    const bench::Options options(command_start, argv);
    const auto count = options.number("--count", 10);
    const std::string output_path = options.text("--stdout", "/dev/null");
    char** command = argv + command_start + 1;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    std::vector<double> times;
    for (unsigned long long i = 0; i < count; ++i) {
        const bench::Clock::time_point start = bench::Clock::now();
        pid_t child = 0;
        if (const int failed = posix_spawn(&child, command[0], &actions, nullptr, command, environ);
            failed != 0) {
            bench::die(std::string("cannot start ") + command[0] + ": " + std::strerror(failed));
        }
        int status = 0;
        while (::waitpid(child, &status, 0) == -1) {
            if (errno != EINTR)
                bench::die("waitpid failed");
        }
        times.push_back(bench::seconds_since(start));
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            bench::die(std::string(command[0]) + " did not exit with status 0");
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    std::sort(times.begin(), times.end());
    bench::ResultLine()
        .add("count", static_cast<double>(count))
        .add("median_seconds", times[times.size() / 2])
        .add("min_seconds", times.front())
        .add("max_seconds", times.back())
        .print();
    return 0;
}
