// What the first interrupt does before the process ends, in-process: it asks for the run's
// stop, refuses new case bodies and returns only once the running ones have ended. (The
// signals and console events themselves are sent to whole suites by the fault table.)

#include "runner/interrupts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/run_stop.h"
#include "runner/running_cases.h"

namespace caserun {
namespace {

TEST(Interrupts, StopWaitsForRunningCasesAndRefusesNewOnes) {
    reset_run_stop_for_tests();
    ASSERT_TRUE(enter_running_case());
    std::atomic<bool> stop_seen{false};
    std::atomic<bool> left{false};
    std::thread running_case([&] {
        // Ends only once the stop was asked for, as a case whose tool the stop ends.
        while (!run_stop_requested())
            std::this_thread::yield();
        stop_seen.store(true);
        left.store(true);
        leave_running_case();
    });
    stop_run_for_interrupt(2);
    EXPECT_TRUE(left.load());
    EXPECT_TRUE(stop_seen.load());
    EXPECT_EQ(received_interrupt(), 2);
    EXPECT_FALSE(enter_running_case());
    running_case.join();
    reset_run_stop_for_tests();
    EXPECT_TRUE(enter_running_case());
    leave_running_case();
}

}  // namespace
}  // namespace caserun
