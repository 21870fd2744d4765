// Many tool runs one after another and many at once: every run's output arrives whole, and
// the process ends with the descriptors (handles), threads and child processes it started with.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "selftest/support/double_runs.h"
#include "selftest/support/soak_platform.h"
#include "selftest/support/test_platform.h"

namespace caserun::testing {
namespace {

using tool_double::filler_bytes;
using tool_double::to_hex;

// Enough to take more than one read on each stream.
constexpr std::size_t filler_per_stream = 9000;

LaunchDescription soak_launch(int index) {
    return double_launch({{"DOUBLE_STDOUT_HEX", to_hex("out " + std::to_string(index) + "\n")},
                          {"DOUBLE_STDOUT_COUNT", std::to_string(filler_per_stream)},
                          {"DOUBLE_STDERR_HEX", to_hex("err " + std::to_string(index) + "\n")},
                          {"DOUBLE_STDERR_COUNT", std::to_string(filler_per_stream)},
                          {"DOUBLE_EXIT_CODE", std::to_string(index % 256)}});
}

// Empty when run `index` gave exactly what its double was told to give, else what differed.
std::string check_soak_run(int index, const PlatformResult<CapturedRun>& run) {
    if (!run)
        return "run " + std::to_string(index) + ": " + run.error().debug_text();
    std::string problems;
    if (run->status != static_cast<std::uint32_t>(index % 256)) {
        problems += " status " + std::to_string(run->status);
    }
    if (run->stdout_bytes !=
        "out " + std::to_string(index) + "\n" + filler_bytes(filler_per_stream, 0)) {
        problems += " stdout of " + std::to_string(run->stdout_bytes.size()) + " bytes";
    }
    if (run->stderr_bytes !=
        "err " + std::to_string(index) + "\n" + filler_bytes(filler_per_stream, 1)) {
        problems += " stderr of " + std::to_string(run->stderr_bytes.size()) + " bytes";
    }
    return problems.empty() ? "" : "run " + std::to_string(index) + ":" + problems;
}

struct ProcessState {
    std::size_t handles;
    std::size_t threads;
    bool children;

    static ProcessState now() {
        return {open_handle_count(), process_thread_count(), child_processes_remain()};
    }
};

void expect_same_state(const ProcessState& before, bool compare_handles = true) {
    ProcessState after = ProcessState::now();
    after.threads = settled_thread_count(before.threads);
    if (compare_handles) {
        EXPECT_EQ(after.handles, before.handles) << "descriptors or handles left open";
    }
    EXPECT_EQ(after.threads, before.threads) << "threads left running";
    EXPECT_FALSE(after.children) << "a child process was not waited for";
}

TEST(Soak, RunsOneAfterAnotherLeaveNothingBehind) {
    // One run first: what starts once for the first thread of a process (the thread
    // sanitizer's own background thread) is not a leak.
    EXPECT_EQ(check_soak_run(0, run_captured(soak_launch(0))), "");
    const ProcessState before = ProcessState::now();
    std::vector<std::string> problems;
    for (int index = 0; index < sequential_soak_runs(); ++index) {
        const std::string problem = check_soak_run(index, run_captured(soak_launch(index)));
        if (!problem.empty())
            problems.push_back(problem);
    }
    EXPECT_EQ(problems, std::vector<std::string>{});
    expect_same_state(before);
}

// Runs `first` to `last` (exclusive) from `concurrent_soak_threads()` threads; what went wrong.
std::vector<std::string> run_concurrently(int first, int last) {
    std::vector<std::string> problems(static_cast<std::size_t>(last - first));
    std::atomic<int> next{first};
    std::vector<std::thread> threads;
    for (int t = 0; t < concurrent_soak_threads(); ++t) {
        threads.emplace_back([&] {
            for (int index; (index = next.fetch_add(1)) < last;) {
                problems[static_cast<std::size_t>(index - first)] =
                    check_soak_run(index, run_captured(soak_launch(index)));
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::erase(problems, std::string());
    return problems;
}

TEST(Soak, RunsAtOnceFromManyThreadsLeaveNothingBehind) {
    // One round first: what the platform sets up once, on the first runs from many threads
    // (Wine keeps one more handle from then on), is not a leak.
    const int warm_up = concurrent_soak_threads();
    EXPECT_EQ(run_concurrently(0, warm_up), std::vector<std::string>{});
    const ProcessState before = ProcessState::now();
    EXPECT_EQ(run_concurrently(warm_up, warm_up + concurrent_soak_runs()),
              std::vector<std::string>{});
    expect_same_state(before, concurrent_handle_count_is_exact());
}

}  // namespace
}  // namespace caserun::testing
