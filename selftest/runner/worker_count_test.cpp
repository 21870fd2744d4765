// The worker count: the option, then the environment setting, then the processors.

#include "runner/worker_count.h"

#include <gtest/gtest.h>

#include "runner/this_process.h"
#include "selftest/support/scoped_env.h"

namespace caserun {
namespace {

// Each test fixes the environment through ScopedEnv before it calls worker_count, which takes the
// options as an argument and looks up CASERUN_TEST_THREADS by itself.
TEST(WorkerCount, OptionWinsOverTheEnvironment) {
    testing::ScopedEnv env;
    // A text that is no number: the result 3 shows that it does not disturb a count given as
    // option.
    env.set("CASERUN_TEST_THREADS", "many");
    RunConfig config;
    config.test_threads = 3;
    EXPECT_EQ(worker_count(config), 3u);
}

TEST(WorkerCount, EnvironmentSettingIsADecimalNumber) {
    testing::ScopedEnv env;
    RunConfig config;
    for (const auto& [value, expected] :
         {std::pair{"5", 5u}, std::pair{"+4", 4u}, std::pair{"1", 1u}}) {
        // The same config serves each pass, so a count remembered from "5" would fail at "+4".
        env.set("CASERUN_TEST_THREADS", value);
        EXPECT_EQ(worker_count(config), expected) << value;
    }
}

TEST(WorkerCount, WithoutEitherItIsTheAvailableProcessors) {
    testing::ScopedEnv env;
    env.unset("CASERUN_TEST_THREADS");
    EXPECT_EQ(worker_count(RunConfig{}), available_processors());
    EXPECT_GE(available_processors(), 1u);
}

}  // namespace
}  // namespace caserun
