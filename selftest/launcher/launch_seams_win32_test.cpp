// The steps that only the Windows run has and tests make fail: starting a reader or writer
// thread (the POSIX run drives the tool from the case's own thread), and a start that the
// system refuses with its internal error now and then under load.

#include <gtest/gtest.h>

#include <ostream>

#include "base/case_abort.h"
#include "launcher/launch_seams.h"
#include "selftest/support/double_runs.h"
#include "selftest/support/test_platform.h"

namespace caserun::testing {
namespace {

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

void PrintTo(const ThreadFailure& row, std::ostream* out) {
    *out << row.label;
}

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

// Process starts refused before the real one is made.
int refusals_left;
int start_calls;

PlatformResult<std::intptr_t> refusing_start(const SpawnRequest& request) {
    ++start_calls;
    if (refusals_left > 0) {
        --refusals_left;
        return err(PlatformError::from_os_code(1359));
    }
    return platform_launch_seams().start_process(request);
}

struct RefusedStarts {
    const char* label;
    int refusals;
    bool runs;
};

void PrintTo(const RefusedStarts& row, std::ostream* out) {
    *out << row.label;
}

class RefusedStart : public LaunchSeamsTest, public ::testing::WithParamInterface<RefusedStarts> {};

// Up to three refusals are made good by starting again; a fourth is the start's error, with the
// system's own text, and leaves nothing behind.
TEST_P(RefusedStart, IsMadeAgainAFewTimesBeforeItCounts) {
    refusals_left = GetParam().refusals;
    start_calls = 0;
    launch_seams().start_process = &refusing_start;
    const std::size_t handles_before = open_handle_count();
    const PlatformResult<CapturedRun> run =
        run_captured(double_launch({{"DOUBLE_STDOUT_HEX", "6f6b"}}));
    if (GetParam().runs) {
        ASSERT_TRUE(run.ok()) << run.error().debug_text();
        EXPECT_EQ(run.value().stdout_bytes, "ok");
        EXPECT_EQ(start_calls, GetParam().refusals + 1);
    } else {
        ASSERT_FALSE(run.ok());
        EXPECT_EQ(run.error().debug_text(), PlatformError::from_os_code(1359).debug_text());
        EXPECT_EQ(start_calls, 4);
    }
    EXPECT_EQ(open_handle_count(), handles_before);
    EXPECT_FALSE(child_processes_remain());
}

INSTANTIATE_TEST_SUITE_P(Starts, RefusedStart,
                         ::testing::Values(RefusedStarts{"once", 1, true},
                                           RefusedStarts{"three_times", 3, true},
                                           RefusedStarts{"four_times", 4, false}),
                         ByLabel());

}  // namespace
}  // namespace caserun::testing
