// The run's stop: no tool starts once it is asked for, and a running tool is ended.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "base/run_stop.h"
#include "selftest/support/double_runs.h"
#include "selftest/support/test_platform.h"

namespace caserun::testing {
namespace {

class ToolRunStop : public ::testing::Test {
  protected:
    void TearDown() override { reset_run_stop_for_tests(); }

    // Runs `description` on a thread of its own and asks for the stop once the double says
    // that its outputs are written.
    CapturedRun run_then_stop(LaunchDescription description) {
        set_env(description, "DOUBLE_READY_FILE", files_.path("ready"));
        CapturedRun run;
        std::thread runner([&] { run = run_or_fail(description); });
        // Bounded by the double's own sleep: a tool that never starts ends the wait too.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!std::filesystem::exists(files_.path("ready")) &&
               std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        request_run_stop();
        runner.join();
        return run;
    }

    ToolFiles files_;
};

TEST_F(ToolRunStop, NoToolStartsOnceTheStopWasAskedFor) {
    request_run_stop();
    LaunchDescription description = double_launch();
    files_.record_into(description, "record");
    PlatformResult<CapturedRun> run = run_captured(description);
    ASSERT_FALSE(run.ok());
    EXPECT_EQ(run.error().debug_text(),
              "Error { kind: Interrupted, message: \"the run is stopping\" }");
    EXPECT_FALSE(std::filesystem::exists(files_.path("record")));
}

// The tool would sleep for a minute; the stop ends it, and the run returns what it wrote.
TEST_F(ToolRunStop, ARunningToolIsEndedAndTheRunReturns) {
    const CapturedRun run = run_then_stop(double_launch(
        {{"DOUBLE_STDOUT_HEX", tool_double::to_hex("early")}, {"DOUBLE_SLEEP_MS", "60000"}}));
    EXPECT_FALSE(succeeded(run));
    EXPECT_EQ(run.stdout_bytes, "early");
    EXPECT_EQ(run.stderr_bytes, "");
    EXPECT_FALSE(child_processes_remain());
}

}  // namespace
}  // namespace caserun::testing
