// The runner end to end where Windows decides the outcome: the abnormal end.

#include <gtest/gtest.h>

#include "sample_suite_run.h"

namespace caserun::testing {
namespace {

TEST(SampleSuiteWin32, UncatchableFailureDumpsTheCaptureAndAborts) {
    const SuiteRun run =
        run_sample({"--test-threads", "1", "--exact", "passes", "terminates_process"});
    EXPECT_EQ(run.out,
              "\nrunning 2 tests\n"
              "test passes ... ok\n"
              "test terminates_process ... captured before the end\n");
    EXPECT_EQ(run.err, report("terminates_process", runner_at("runner/capture_hooks.cpp", 33, 60),
                              "escaped through noexcept") +
                           backtrace_note);
    // The C runtime's status for an abnormal end.
    EXPECT_EQ(run.status, 3u);
}

}  // namespace
}  // namespace caserun::testing
