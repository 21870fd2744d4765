// The tool time limit: a tool still running when it has passed is ended, and the case fails
// with a message that says so and shows what the tool wrote; a tool within it runs as always.

#include <gtest/gtest.h>

#include <chrono>

#include "base/case_abort.h"
#include "base/tool_time_limit.h"
#include "selftest/support/double_runs.h"
#include "selftest/support/test_platform.h"

namespace caserun::testing {
namespace {

using namespace std::chrono_literals;
using tool_double::to_hex;

class ToolTimeLimit : public ::testing::Test {
  protected:
    void TearDown() override { set_tool_time_limit(std::nullopt); }
};

// The abort message of a run that `limit` ends, or what came instead.
std::string ended_run_message(const LaunchDescription& description,
                              std::chrono::nanoseconds limit) {
    set_tool_time_limit(limit);
    try {
        const PlatformResult<CapturedRun> run = run_captured(description);
        if (!run)
            return "error " + run.error().debug_text();
        return "returned with status " + std::to_string(run->status);
    } catch (const CaseAbort& abort) {
        return abort.message;
    }
}

// The bound leaves the tool's start and its first write far behind (a loaded machine, a
// sanitizer or Wine can take a second for them): its output must be in the message.
TEST_F(ToolTimeLimit, AHangingToolIsEndedAndItsOutputShown) {
    const LaunchDescription description = double_launch({{"DOUBLE_STDOUT_HEX", to_hex("early\n")},
                                                         {"DOUBLE_STDERR_HEX", to_hex("\xff warn")},
                                                         {"DOUBLE_SLEEP_MS", "60000"}});
    EXPECT_EQ(ended_run_message(description, 5s),
              "the tool was ended after 5 seconds (CASERUN_TOOL_TIMEOUT); stdout=early\n"
              " stderr=\xef\xbf\xbd warn");
    EXPECT_FALSE(child_processes_remain());
}

TEST_F(ToolTimeLimit, AToolWithinTheLimitRunsAsWithout) {
    set_tool_time_limit(60s);
    const CapturedRun run = run_or_fail(
        double_launch({{"DOUBLE_STDOUT_HEX", to_hex("out")}, {"DOUBLE_EXIT_CODE", "3"}}));
    EXPECT_EQ(run.status, 3u);
    EXPECT_EQ(run.stdout_bytes, "out");
    EXPECT_EQ(run.stderr_bytes, "");
}

}  // namespace
}  // namespace caserun::testing
