// Outputs large enough to be drained by a reader thread of their own (from 4 MiB, while the
// other output or the input is still open): every byte arrives in order on both streams, and the
// run's stop and the time limit still cut the drain while that thread reads.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/case_abort.h"
#include "base/run_stop.h"
#include "base/tool_time_limit.h"
#include "selftest/support/double_runs.h"
#include "selftest/support/test_platform.h"

namespace caserun::testing {
namespace {

using namespace std::chrono_literals;
using tool_double::filler_bytes;

// Four times the size from which an output gets a reader of its own.
constexpr std::size_t large = std::size_t{16} << 20;

// A row's bytes are made when it runs, not when the rows are listed: every test of this
// program would hold them otherwise.
struct LargeRun {
    std::string label;
    std::vector<std::pair<std::string, std::string>> settings;
    std::size_t input_filler;
    // What each stream holds: a text, or as many filler bytes as the double writes there.
    std::string stdout_text;
    std::size_t stdout_filler;
    std::string stderr_text;
    std::size_t stderr_filler;
};

// Shown by its label where a test names its parameter.
void PrintTo(const LargeRun& row, std::ostream* out) {
    *out << row.label;
}

LaunchDescription launch_with(const std::vector<std::pair<std::string, std::string>>& settings) {
    LaunchDescription description = double_launch();
    for (const auto& [name, value] : settings)
        set_env(description, name, value);
    return description;
}

class LargeOutputs : public ::testing::TestWithParam<LargeRun> {};

TEST_P(LargeOutputs, EveryByteArrivesOnBothStreams) {
    const LargeRun& row = GetParam();
    LaunchDescription description = launch_with(row.settings);
    if (row.input_filler != 0)
        set_stdin(description, filler_bytes(row.input_filler, 7));
    const CapturedRun run = run_or_fail(description);
    EXPECT_EQ(run.status, 3u);
    EXPECT_TRUE(same_bytes(run.stdout_bytes, row.stdout_text + filler_bytes(row.stdout_filler, 0)));
    EXPECT_TRUE(same_bytes(run.stderr_bytes, row.stderr_text + filler_bytes(row.stderr_filler, 1)));
    EXPECT_FALSE(child_processes_remain());
}

const std::string count = std::to_string(large);

INSTANTIATE_TEST_SUITE_P(
    Rows, LargeOutputs,
    ::testing::Values(
        // Standard error stays open and quiet while standard output grows, then comes.
        LargeRun{"StdoutGrowsThenStderrComes",
                 {{"DOUBLE_STDOUT_COUNT", count},
                  {"DOUBLE_STDERR_HEX", tool_double::to_hex("done\n")},
                  {"DOUBLE_EXIT_CODE", "3"}},
                 0,
                 "",
                 large,
                 "done\n",
                 0},
        // Standard output is written and stays open while standard error grows.
        LargeRun{"StderrGrowsWhileStdoutStaysOpen",
                 {{"DOUBLE_STDOUT_HEX", tool_double::to_hex("line\n")},
                  {"DOUBLE_STDERR_COUNT", count},
                  {"DOUBLE_EXIT_CODE", "3"}},
                 0,
                 "line\n",
                 0,
                 "",
                 large},
        LargeRun{"BothGrow",
                 {{"DOUBLE_STDOUT_COUNT", count},
                  {"DOUBLE_STDERR_COUNT", count},
                  {"DOUBLE_EXIT_CODE", "3"}},
                 0,
                 "",
                 large,
                 "",
                 large},
        // The input is never read: the loop goes on offering it while the reader drains.
        LargeRun{"StdoutGrowsWhileInputWaits",
                 {{"DOUBLE_STDOUT_COUNT", count},
                  {"DOUBLE_STDERR_COUNT", "70000"},
                  {"DOUBLE_EXIT_CODE", "3"}},
                 1 << 20,
                 "",
                 large,
                 "",
                 70000}),
    ByLabel());

// A process that left the tool's group and session holds both outputs open for a minute; the
// test ends it.
class LargeOutputHeld : public ::testing::Test {
  protected:
    void TearDown() override {
        reset_run_stop_for_tests();
        set_tool_time_limit(std::nullopt);
        if (const std::string daemon = read_whole_file(files_.path("daemon")); !daemon.empty())
            end_process(std::stoull(daemon));
    }

    // `large` bytes of 'x' on standard output; with `held`, the holder above.
    LaunchDescription flood(bool held) {
        std::filesystem::create_directory(files_.path("pids"));
        LaunchDescription description =
            double_launch({{"DOUBLE_STDOUT_COUNT", count}, {"DOUBLE_FILL_HEX", "78"}});
        if (held) {
            set_env(description, "DOUBLE_DAEMON_MS", "60000");
            set_env(description, "DOUBLE_DAEMON_HOLDS_OUTPUTS", "1");
            set_env(description, "DOUBLE_GRANDCHILD_PID_FILE", files_.path("daemon"));
            set_env(description, "DOUBLE_PID_DIR", files_.path("pids"));
        }
        return description;
    }

    // Runs `description` on a thread of its own and asks for the stop once the double says
    // that its outputs are written.
    CapturedRun run_then_stop(LaunchDescription description) {
        set_env(description, "DOUBLE_READY_FILE", files_.path("ready"));
        CapturedRun run;
        std::thread runner([&] { run = run_or_fail(description); });
        const auto give_up = std::chrono::steady_clock::now() + 60s;
        while (!std::filesystem::exists(files_.path("ready")) &&
               std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(5ms);
        }
        request_run_stop();
        runner.join();
        return run;
    }

    ToolFiles files_;
};

// The tool would sleep for a minute after its output: the stop ends it while the reader waits
// for more, and everything written arrives.
TEST_F(LargeOutputHeld, TheStopEndsARunningToolWhileTheReaderWaits) {
    LaunchDescription description = flood(false);
    set_env(description, "DOUBLE_SLEEP_MS", "60000");
    const CapturedRun run = run_then_stop(description);
    EXPECT_FALSE(succeeded(run));
    EXPECT_TRUE(same_bytes(run.stdout_bytes, std::string(large, 'x')));
    EXPECT_EQ(run.stderr_bytes, "");
    EXPECT_FALSE(child_processes_remain());
}

// Beyond the reach of the stop, the holder keeps the reader waiting: the drain is cut after its
// grace all the same.
TEST_F(LargeOutputHeld, TheStopCutsTheDrainAHolderKeepsOpen) {
    const CapturedRun run = run_then_stop(flood(true));
    EXPECT_TRUE(same_bytes(run.stdout_bytes, std::string(large, 'x')));
    EXPECT_EQ(run.stderr_bytes, "");
    EXPECT_FALSE(child_processes_remain());
}

// The tool exits once its output is written; the time limit cuts the drain that the holder
// keeps open, and the message holds every byte. The limit counts from the tool's start, so it
// must leave the writing far behind: under ThreadSanitizer on a loaded machine the reader took
// more than a second for 10 MiB.
TEST_F(LargeOutputHeld, TheTimeLimitCutsTheDrainAHolderKeepsOpen) {
    set_tool_time_limit(10s);
    std::string message;
    try {
        const PlatformResult<CapturedRun> run = run_captured(flood(true));
        message = run ? "returned with status " + std::to_string(run->status)
                      : "error " + run.error().debug_text();
    } catch (const CaseAbort& abort) {
        message = abort.message;
    }
    EXPECT_TRUE(same_bytes(message,
                           "the tool exited, but a process it started kept its output open past 10 "
                           "seconds (CASERUN_TOOL_TIMEOUT); stdout=" +
                               std::string(large, 'x') + " stderr="));
    EXPECT_FALSE(child_processes_remain());
}

}  // namespace
}  // namespace caserun::testing
