// Many failed starts in a row leave no descriptor or handle behind.

#include <gtest/gtest.h>

#include "selftest/support/double_runs.h"
#include "selftest/support/test_platform.h"

namespace caserun::testing {
namespace {

TEST(FailedStarts, LeaveNoHandleBehind) {
    ToolFiles files;
    LaunchDescription description;
    description.program = files.path("missing");
    const std::size_t handles_before = open_handle_count();
    for (int i = 0; i < failed_start_repetitions(); ++i) {
        PlatformResult<CapturedRun> run = run_captured(description);
        ASSERT_FALSE(run.ok());
        ASSERT_EQ(run.error().kind(), ErrorKind::NotFound) << run.error().debug_text();
    }
    EXPECT_EQ(open_handle_count(), handles_before);
}

}  // namespace
}  // namespace caserun::testing
