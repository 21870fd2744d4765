// The engine's files on Windows devices: a JUnit file or a premature-exit file named NUL is
// written there, never refused as a file that cannot be replaced, and the console report stays
// as it is.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "selftest/runner/sample_suite_run.h"

namespace caserun::testing {
namespace {

TEST(EngineFilesOnDevices, TheNullDeviceTakesTheJunitAndThePrematureExitFile) {
    const std::vector<std::string> arguments = {"--test-threads", "1", "--exact", "passes",
                                                "prints_then_passes"};
    const SuiteRun plain = run_sample(arguments);
    for (const char* name : {"NUL", "nul"}) {
        const SuiteRun filed =
            run_sample(arguments, {{"XML_OUTPUT_FILE", name}, {"TEST_PREMATURE_EXIT_FILE", name}});
        EXPECT_EQ(filed.out, plain.out) << name;
        EXPECT_EQ(filed.err, "") << name;
        EXPECT_EQ(filed.status, 0u) << name;
    }
}

}  // namespace
}  // namespace caserun::testing
