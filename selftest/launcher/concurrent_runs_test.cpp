// Runs from many case threads at once, while another thread keeps opening files.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "selftest/support/double_runs.h"
#include "selftest/support/test_platform.h"

namespace caserun::testing {
namespace {

using tool_double::to_hex;

constexpr int case_threads = 8;
constexpr int runs_per_thread = 4;

struct RunOutcome {
    CapturedRun run;
    tool_double::Record record;
};

// Each tool gets only its own three pipe ends, so each run sees exactly its own bytes and
// ends when its own tool does, whatever else starts meanwhile. On POSIX the files opened
// by the other thread (without close-on-exec, as std::ofstream opens them) do not reach a
// tool either.
TEST(ConcurrentRuns, EachToolHasOnlyItsOwnPipes) {
    ToolFiles files;
    std::atomic<bool> running{true};
    std::thread opener([&] {
        for (int i = 0; running.load(); ++i) {
            std::ofstream file(files.path("opened-" + std::to_string(i % 16)), std::ios::binary);
            file << "some bytes " << i;
        }
    });
    std::vector<RunOutcome> outcomes(case_threads * runs_per_thread);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < case_threads; ++thread) {
        threads.emplace_back([&, thread] {
            for (int run = 0; run < runs_per_thread; ++run) {
                const int index = thread * runs_per_thread + run;
                const std::string record = "record-" + std::to_string(index);
                LaunchDescription description =
                    double_launch({{"DOUBLE_READ_STDIN", "1"},
                                   {"DOUBLE_STDOUT_HEX", to_hex("out " + std::to_string(index))},
                                   {"DOUBLE_STDERR_HEX", to_hex("err " + std::to_string(index))},
                                   {"DOUBLE_EXIT_CODE", std::to_string(index)}});
                files.record_into(description, record);
                set_stdin(description, "in " + std::to_string(index));
                PlatformResult<CapturedRun> result = run_captured(description);
                if (result)
                    outcomes[index] = {std::move(result).value(), files.record(record)};
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    running = false;
    opener.join();

    for (int index = 0; index < case_threads * runs_per_thread; ++index) {
        SCOPED_TRACE("run " + std::to_string(index));
        const RunOutcome& outcome = outcomes[index];
        EXPECT_EQ(outcome.run.status, static_cast<std::uint32_t>(index));
        EXPECT_EQ(outcome.run.stdout_bytes, "out " + std::to_string(index));
        EXPECT_EQ(outcome.run.stderr_bytes, "err " + std::to_string(index));
        EXPECT_EQ(outcome.record.texts("stdin"),
                  std::vector<std::string>{"in " + std::to_string(index)});
        EXPECT_EQ(foreign_inheritance(outcome.record), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace caserun::testing
