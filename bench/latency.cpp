// Our side of the launch latency: `--count` captured runs of a trivial child in a row through
// `run_captured`, each timed on its own; prints the median time of one run. With --count 1,
// timed from outside, it is a whole process doing one run.
// Usage: bench_latency --child PATH [--count N]

#include <algorithm>
#include <vector>

#include "bench/bench_report.h"
#include "launcher/launcher.h"

int main(int argc, char** argv) {
    const bench::Options options(argc, argv);
    const std::string child = options.text("--child", "");
    const auto count = options.number("--count", 1000);
    if (child.empty() || count == 0)
        bench::die("usage: bench_latency --child PATH [--count N]");
    caserun::LaunchDescription description;
    description.program = child;

    // The median of the runs shrugs off the bursts of other work a shared machine throws in.
    std::vector<double> times;
    times.reserve(count);
    for (unsigned long long i = 0; i < count; ++i) {
        const bench::Clock::time_point start = bench::Clock::now();
        const caserun::PlatformResult<caserun::CapturedRun> run =
            caserun::run_captured(description);
        if (!run)
            bench::die("run_captured: " + run.error().debug_text());
        if (run.value().status != 0)
            bench::die("the child failed");
        times.push_back(bench::seconds_since(start));
    }
    std::sort(times.begin(), times.end());
    bench::ResultLine()
        .add("mode", std::string("run_captured"))
        .add("count", static_cast<double>(count))
        .add("median_seconds", times[times.size() / 2])
        .print();
    return 0;
}
