// Launch latency: `--count` runs of a trivial child in a row, by one of these modes:
//   run_captured   the launcher
//   raw_threads    posix_spawn, three pipes, two reader threads (`--stack` bytes), wait
//   raw_one_thread posix_spawn, three pipes, one reader thread draining both with `poll`, wait
//   raw_nothreads  posix_spawn, three pipes, both outputs drained by `poll` here, wait
// Prints the mean and the median time of one run.

#include <limits.h>

#include <algorithm>
#include <vector>

#include "bench/bench_report.h"
#include "bench/raw_spawn_posix.h"
#include "launcher/launch_description.h"

namespace {

void run_launcher(const std::string& child) {
    caserun::LaunchDescription description;
    description.program = child;
    caserun::PlatformResult<caserun::CapturedRun> run = caserun::run_captured(description);
    if (!run)
        bench::die("run_captured: " + run.error().debug_text());
    if (run.value().status != 0)
        bench::die("the child failed");
}

struct BothOutputs {
    bench::DrainJob* output;
    bench::DrainJob* error;
};

void* drain_both_main(void* argument) {
    const BothOutputs* both = static_cast<BothOutputs*>(argument);
    bench::drain_both_here(*both->output, *both->error);
    return nullptr;
}

// Reader threads: 2, 1 (polling both pipes) or 0 (the caller polls).
void run_raw(const std::string& child, int threads, std::size_t stack_size) {
    char* argv[] = {const_cast<char*>(child.c_str()), nullptr};
    bench::RawChild started = bench::raw_spawn(child.c_str(), argv);
    // No input: the child sees end of file at once.
    ::close(started.input);
    bench::DrainJob output;
    bench::DrainJob error;
    output.descriptor = started.output;
    error.descriptor = started.error;
    if (threads == 2) {
        const pthread_t output_reader = bench::start_drain(output, stack_size);
        const pthread_t error_reader = bench::start_drain(error, stack_size);
        if (bench::raw_wait(started.pid) != 0)
            bench::die("the child failed");
        pthread_join(output_reader, nullptr);
        pthread_join(error_reader, nullptr);
    } else if (threads == 1) {
        BothOutputs both{&output, &error};
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        // `drain_both_here` keeps a 64 KiB buffer on its stack.
        pthread_attr_setstacksize(&attributes, stack_size + 128 * 1024);
        pthread_t reader;
        if (pthread_create(&reader, &attributes, &drain_both_main, &both) != 0) {
            bench::die("pthread_create failed");
        }
        pthread_attr_destroy(&attributes);
        if (bench::raw_wait(started.pid) != 0)
            bench::die("the child failed");
        pthread_join(reader, nullptr);
    } else {
        bench::drain_both_here(output, error);
        if (bench::raw_wait(started.pid) != 0)
            bench::die("the child failed");
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bench::Options options(argc, argv);
    const std::string mode = options.text("--mode", "run_captured");
    const std::string child = options.text("--child", "");
    const auto count = options.number("--count", 2000);
    const auto stack_size = static_cast<std::size_t>(options.number("--stack", PTHREAD_STACK_MIN));
    if (child.empty())
        bench::die("--child is required");
    if (mode != "run_captured" && mode != "raw_threads" && mode != "raw_one_thread" &&
        mode != "raw_nothreads") {
        bench::die("unknown mode " + mode);
    }

    // Each run is timed on its own: the median of the runs shrugs off the bursts of other work
    // that a shared machine throws into some of them.
    std::vector<double> times;
    times.reserve(count);
    for (unsigned long long i = 0; i < count; ++i) {
        const bench::Clock::time_point start = bench::Clock::now();
        if (mode == "run_captured") {
            run_launcher(child);
        } else {
            run_raw(child,
                    mode == "raw_threads"      ? 2
                    : mode == "raw_one_thread" ? 1
                                               : 0,
                    stack_size);
        }
        times.push_back(bench::seconds_since(start));
    }
    double total = 0;
    for (double time : times)
        total += time;
    std::sort(times.begin(), times.end());
    bench::ResultLine()
        .add("mode", mode)
        .add("count", static_cast<double>(count))
        .add("seconds_per_run", total / static_cast<double>(count))
        .add("median_seconds", times[times.size() / 2])
        .print();
    return 0;
}
