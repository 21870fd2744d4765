// The steps that tests make fail: a pipe, the process start, a helper thread.

#include <gtest/gtest.h>

#include "base/case_abort.h"
#include "launcher/launch_seams.h"
#include "support/double_runs.h"
#include "support/test_platform.h"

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
        // The creation lock was released and everything was put back: a normal run works.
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

// Thread starts before the failing one succeed.
int thread_starts_left;

PlatformResult<NativeThread> failing_thread(std::function<void()> body, std::size_t stack_size,
                                            const std::string& name) {
    if (thread_starts_left-- == 0)
        return err(PlatformError::from_os_code(thread_error_code()));
    return platform_launch_seams().start_thread(std::move(body), stack_size, name);
}

struct ThreadFailure {
    const char* label;
    bool with_input;
    int starts_before_failure;
};

class FailingThread : public LaunchSeamsTest,
                      public ::testing::WithParamInterface<ThreadFailure> {};

// The case aborts, but only after the tool has been ended and reaped and the threads already
// started have finished: the run leaves nothing behind. The tool would otherwise sleep on.
TEST_P(FailingThread, AbortsTheCaseAfterEndingTheTool) {
    thread_starts_left = GetParam().starts_before_failure;
    launch_seams().start_thread = &failing_thread;
    LaunchDescription description =
        double_launch({{"DOUBLE_READ_STDIN", "1"}, {"DOUBLE_SLEEP_MS", "20000"}});
    if (GetParam().with_input)
        set_stdin(description, std::string(1 << 20, 'i'));
    const std::size_t handles_before = open_handle_count();
    try {
        (void)run_captured(description);
        ADD_FAILURE() << "run_captured returned";
    } catch (const CaseAbort& abort) {
        EXPECT_EQ(abort.message, "failed to spawn thread: " +
                                     PlatformError::from_os_code(thread_error_code()).debug_text());
    }
    EXPECT_EQ(open_handle_count(), handles_before);
    EXPECT_FALSE(child_processes_remain());
}

INSTANTIATE_TEST_SUITE_P(Threads, FailingThread,
                         ::testing::Values(ThreadFailure{"writer", true, 0},
                                           ThreadFailure{"stdout_reader_after_writer", true, 1},
                                           ThreadFailure{"stderr_reader_after_writer", true, 2},
                                           ThreadFailure{"stdout_reader", false, 0},
                                           ThreadFailure{"stderr_reader", false, 1}),
                         ByLabel());

}  // namespace
}  // namespace caserun::testing
