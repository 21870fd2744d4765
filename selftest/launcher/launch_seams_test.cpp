// The steps that tests make fail: a pipe and the process start.

#include <gtest/gtest.h>

#include <ostream>

#include "launcher/launch_seams.h"
#include "selftest/support/double_runs.h"
#include "selftest/support/test_platform.h"

namespace caserun::testing {
namespace {

PlatformError injected() {
    return PlatformError::fixed(ErrorKind::Other, "injected failure");
}

// Puts the platform's steps back whatever the test did to them.
class LaunchSeamsTest : public ::testing::Test {
  protected:
    void TearDown() override {
        launch_seams() = saved_;
        // The creation lock (Windows) was released and everything was put back: a normal run works.
        EXPECT_EQ(run_or_fail(double_launch({{"DOUBLE_STDOUT_HEX", "6f6b"}})).stdout_bytes, "ok");
    }
    LaunchSeams saved_ = launch_seams();
};

// The stream whose pipe creation fails; the others are made as usual.
StandardStream failing_stream;

PlatformResult<NativePipe> failing_pipe(StandardStream stream) {
    if (stream == failing_stream)
        return err(injected());
    return platform_launch_seams().create_pipe(stream);
}

struct PipeFailure {
    const char* label;
    StandardStream stream;
};

void PrintTo(const PipeFailure& row, std::ostream* out) {
    *out << row.label;
}

class FailingPipe : public LaunchSeamsTest, public ::testing::WithParamInterface<PipeFailure> {};

TEST_P(FailingPipe, ReturnsTheErrorAndClosesThePipesAlreadyMade) {
    failing_stream = GetParam().stream;
    launch_seams().create_pipe = &failing_pipe;
    const std::size_t handles_before = open_handle_count();
    PlatformResult<CapturedRun> run = run_captured(double_launch());
    ASSERT_FALSE(run.ok());
    EXPECT_EQ(run.error().debug_text(), injected().debug_text());
    EXPECT_EQ(open_handle_count(), handles_before);
}

INSTANTIATE_TEST_SUITE_P(Streams, FailingPipe,
                         ::testing::Values(PipeFailure{"input", StandardStream::input},
                                           PipeFailure{"output", StandardStream::output},
                                           PipeFailure{"error", StandardStream::error}),
                         ByLabel());

PlatformResult<std::intptr_t> failing_start(const SpawnRequest&) {
    return err(injected());
}

TEST_F(LaunchSeamsTest, FailedProcessStartClosesAllSixPipeEnds) {
    launch_seams().start_process = &failing_start;
    const std::size_t handles_before = open_handle_count();
    PlatformResult<CapturedRun> run = run_captured(double_launch());
    ASSERT_FALSE(run.ok());
    EXPECT_EQ(run.error().debug_text(), injected().debug_text());
    EXPECT_EQ(open_handle_count(), handles_before);
}

}  // namespace
}  // namespace caserun::testing
