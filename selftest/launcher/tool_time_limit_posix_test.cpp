// The tool time limit where the tool leads a process group of its own: what the tool started
// is ended with it. And the bound's short decimal form (one more hanging tool: kept off the
// Windows build, where a run costs far more).

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "base/case_abort.h"
#include "base/tool_time_limit.h"
#include "selftest/support/double_runs.h"
#include "selftest/support/test_platform.h"

namespace caserun::testing {
namespace {

using namespace std::chrono_literals;

class ToolTimeLimitPosix : public ::testing::Test {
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

TEST_F(ToolTimeLimitPosix, TheBoundIsShownInShortDecimals) {
    const LaunchDescription description = double_launch({{"DOUBLE_SLEEP_MS", "60000"}});
    EXPECT_EQ(ended_run_message(description, 250ms),
              "the tool was ended after 0.25 seconds (CASERUN_TOOL_TIMEOUT); stdout= stderr=");
}

// Whether process `pid` has ended (gone, or a zombie left to its new parent).
bool process_ended(const std::string& pid) {
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const std::size_t state = line.rfind(')');
    return state != std::string::npos && state + 2 < line.size() &&
           (line[state + 2] == 'Z' || line[state + 2] == 'X');
}

// A killed process may take a moment to finish exiting (a sanitized one unmaps a lot); one
// that was not killed sleeps for a minute, far beyond this wait.
bool process_ends_soon(const std::string& pid) {
    const auto give_up = std::chrono::steady_clock::now() + 20s;
    while (!process_ended(pid)) {
        if (std::chrono::steady_clock::now() >= give_up)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// The tool exits at once, but a process it started holds the pipes for a minute: the limit ends
// that process too, since the tool leads a group of its own, and the message says that the
// tool itself had exited. The bound leaves the tool's whole run far behind.
TEST_F(ToolTimeLimitPosix, EndsWhatTheToolStartedToo) {
    ToolFiles files;
    const LaunchDescription description =
        double_launch({{"DOUBLE_STDOUT_HEX", tool_double::to_hex("early")},
                       {"DOUBLE_GRANDCHILD_MS", "60000"},
                       {"DOUBLE_GRANDCHILD_PID_FILE", files.path("grandchild")}});
    EXPECT_EQ(ended_run_message(description, 5s),
              "the tool exited, but a process it started kept its output open past 5 seconds "
              "(CASERUN_TOOL_TIMEOUT); stdout=early stderr=");
    EXPECT_FALSE(child_processes_remain());
    const std::string grandchild = read_whole_file(files.path("grandchild"));
    ASSERT_FALSE(grandchild.empty());
    EXPECT_TRUE(process_ends_soon(grandchild)) << "grandchild " << grandchild;
}

}  // namespace
}  // namespace caserun::testing
