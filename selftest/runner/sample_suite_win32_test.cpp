// The runner end to end where Windows decides the outcome: the abnormal end.

#include <gtest/gtest.h>

#include "selftest/runner/sample_suite_run.h"
#include "selftest/support/golden.h"

namespace caserun::testing {
namespace {

TEST(SampleSuiteWin32, UncatchableFailureDumpsTheCaptureAndAborts) {
    const SuiteRun run =
        run_sample({"--test-threads", "1", "--exact", "passes", "terminates_process"});
    EXPECT_TRUE(matches_golden("sample_terminates_process", run.out));
    EXPECT_TRUE(matches_golden("sample_terminates_process_stderr", run.err));
    // The C runtime's status for an abnormal end.
    EXPECT_EQ(run.status, 3u);
}

}  // namespace
}  // namespace caserun::testing
