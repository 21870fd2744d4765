// The run's stop: each watch is called once, late watches at once, ended watches never.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/run_stop.h"

namespace caserun::testing {
namespace {

class RunStop : public ::testing::Test {
  protected:
    void TearDown() override { reset_run_stop_for_tests(); }
};

TEST_F(RunStop, CallsLiveWatchesOnceAndLateWatchesAtOnce) {
    std::vector<std::string> calls;
    RunStopWatch first = watch_run_stop([&] { calls.push_back("first"); });
    {
        RunStopWatch ended = watch_run_stop([&] { calls.push_back("ended"); });
    }
    RunStopWatch second = watch_run_stop([&] { calls.push_back("second"); });
    RunStopWatch moved = std::move(second);
    EXPECT_FALSE(run_stop_requested());

    request_run_stop();
    request_run_stop();
    EXPECT_TRUE(run_stop_requested());
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));

    RunStopWatch late = watch_run_stop([&] { calls.push_back("late"); });
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "late"}));
}

// A watch that ends on another thread while the stop calls it is not released under the call.
TEST_F(RunStop, EndingAWatchWaitsForItsCall) {
    std::atomic<bool> in_call{false};
    std::atomic<bool> released{false};
    std::atomic<bool> call_saw_release{false};
    auto watch = std::make_unique<RunStopWatch>(watch_run_stop([&] {
        in_call = true;
        for (int i = 0; i < 50; ++i)
            std::this_thread::yield();
        call_saw_release = released.load();
    }));
    std::thread stopper([] { request_run_stop(); });
    while (!in_call)
        std::this_thread::yield();
    watch.reset();
    released = true;
    stopper.join();
    EXPECT_FALSE(call_saw_release.load());
}

}  // namespace
}  // namespace caserun::testing
