// Our side of the capture throughput: one `run_captured` of a child that writes `--bytes` bytes
// to standard output and as many to standard error at once. Prints the throughput and the
// peak resident size of this process.
// Usage: bench_drain --child PATH --bytes N

#include <sys/resource.h>

#include "bench/bench_report.h"
#include "launcher/launcher.h"

int main(int argc, char** argv) {
    const bench::Options options(argc, argv);
    const std::string child = options.text("--child", "");
    const auto bytes = options.number("--bytes", 0);
    if (child.empty() || bytes == 0)
        bench::die("usage: bench_drain --child PATH --bytes N");
    caserun::LaunchDescription description;
    description.program = child;
    caserun::add_arg(description, std::to_string(bytes));

    const bench::Clock::time_point start = bench::Clock::now();
    const caserun::PlatformResult<caserun::CapturedRun> run = caserun::run_captured(description);
    const double elapsed = bench::seconds_since(start);
    if (!run)
        bench::die("run_captured: " + run.error().debug_text());
    if (run.value().status != 0)
        bench::die("the child failed");
    if (run.value().stdout_bytes.size() != bytes || run.value().stderr_bytes.size() != bytes)
        bench::die("bytes were lost");
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    bench::ResultLine()
        .add("mode", std::string("run_captured"))
        .add("seconds", elapsed)
        .add("bytes_per_second", 2.0 * static_cast<double>(bytes) / elapsed)
        .add("peak_resident_bytes", static_cast<double>(usage.ru_maxrss) * 1024.0)
        .print();
    return 0;
}
