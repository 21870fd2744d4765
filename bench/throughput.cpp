// Our side of the spawn throughput: `--threads` threads, each taking the next run from a shared
// counter and doing it with `run_captured`, until `--count` runs are done; prints the wall time.
// Usage: bench_throughput --count N --threads T -- CHILD [ARGUMENTS...]

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "bench/bench_report.h"
#include "launcher/launcher.h"

int main(int argc, char** argv) {
    int command = 1;
    while (command < argc && std::strcmp(argv[command], "--") != 0)
        ++command;
    if (command + 1 >= argc)
        bench::die("usage: bench_throughput --count N --threads T -- CHILD [ARGUMENTS...]");
    const bench::Options options(command, argv);
    const auto count = options.number("--count", 1000);
    const auto threads = options.number("--threads", 1);
    caserun::LaunchDescription description;
    description.program = argv[command + 1];
    for (int i = command + 2; i < argc; ++i)
        caserun::add_arg(description, argv[i]);

    std::atomic<unsigned long long> next{0};
    std::atomic<unsigned long long> failures{0};
    const bench::Clock::time_point start = bench::Clock::now();
    std::vector<std::thread> workers;
    for (unsigned long long i = 0; i < threads; ++i) {
        workers.emplace_back([&] {
            while (next.fetch_add(1) < count) {
                const caserun::PlatformResult<caserun::CapturedRun> run =
                    caserun::run_captured(description);
                if (!run || run.value().status != 0)
                    failures.fetch_add(1);
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    const double elapsed = bench::seconds_since(start);
    if (failures.load() != 0)
        bench::die(std::to_string(failures.load()) + " runs failed");
    bench::ResultLine()
        .add("mode", std::string("run_captured"))
        .add("count", static_cast<double>(count))
        .add("threads", static_cast<double>(threads))
        .add("seconds", elapsed)
        .print();
    return 0;
}
