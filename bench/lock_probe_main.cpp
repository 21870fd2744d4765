// The working cases' suite with the launcher's process-start steps wrapped, through the seams
// that tests use, to time each run's stay under the process-wide creation lock: from the
// creation of its first pipe until its process has started (the three closes that follow are
// not counted). The wait for the lock is timed from the case's request to that first pipe.
// After the run, one JSON line of results goes to standard error.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "bench/work_case.h"
#include "launcher/launch_seams.h"
#include "runner/case_descriptor.h"
#include "runner/runner_main.h"

extern const caserun::TestTable generated_test_table;

namespace {

using Clock = std::chrono::steady_clock;

caserun::LaunchSeams platform_steps;
thread_local Clock::time_point first_pipe;

std::mutex samples_lock;
std::vector<double> holds;
std::vector<double> waits;

caserun::PlatformResult<caserun::NativePipe> timed_create_pipe(caserun::StandardStream stream) {
    if (stream == caserun::StandardStream::input)
        first_pipe = Clock::now();
    return platform_steps.create_pipe(stream);
}

caserun::PlatformResult<std::intptr_t> timed_start_process(const caserun::SpawnRequest& request) {
    caserun::PlatformResult<std::intptr_t> started = platform_steps.start_process(request);
    const Clock::time_point now = Clock::now();
    const std::lock_guard<std::mutex> guard(samples_lock);
    holds.push_back(std::chrono::duration<double>(now - first_pipe).count());
    waits.push_back(std::chrono::duration<double>(first_pipe - bench::run_requested).count());
    return started;
}

std::string summary(const char* name, std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    double total = 0;
    for (double sample : samples)
        total += sample;
    auto at = [&](double share) {
        return samples[static_cast<std::size_t>(share * static_cast<double>(samples.size() - 1))];
    };
    return "\"" + std::string(name) + "_median\": " + std::to_string(at(0.5)) + ", \"" + name +
           "_p90\": " + std::to_string(at(0.9)) + ", \"" + name +
           "_max\": " + std::to_string(samples.back()) + ", \"" + name +
           "_total\": " + std::to_string(total);
}

void suite_entry() {
    const Clock::time_point start = Clock::now();
    caserun::run_test_table(generated_test_table);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (holds.empty())
        return;
    const std::string line = "{\"runs\": " + std::to_string(holds.size()) +
                             ", \"seconds\": " + std::to_string(elapsed) + ", " +
                             summary("hold", holds) + ", " + summary("wait", waits) + "}\n";
    std::fputs(line.c_str(), stderr);
}

}  // namespace

int main(int argc, char** argv) {
    platform_steps = caserun::launch_seams();
    caserun::launch_seams().create_pipe = &timed_create_pipe;
    caserun::launch_seams().start_process = &timed_start_process;
    return caserun::platform_start(argc, argv, &suite_entry);
}
