// The runner's own splitting of a Windows command line, rule by rule.

#include <gtest/gtest.h>

#include "runner/this_process.h"
#include "selftest/support/command_line_table.h"
#include "selftest/support/double_runs.h"

namespace caserun::testing {
namespace {

class SplitCommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(SplitCommandLine, GivesTheExactArguments) {
    EXPECT_EQ(shown_arguments(split_command_line(GetParam().line)),
              shown_arguments(GetParam().arguments))
        << "line " << shown_units(GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Rules, SplitCommandLine, ::testing::ValuesIn(command_line_cases()),
                         ByLabel());

// Not even a program name: the caller puts the executable's path in its place.
TEST(SplitCommandLine, EmptyLineGivesNothing) {
    EXPECT_EQ(split_command_line(L""), std::vector<std::wstring>{});
}

}  // namespace
}  // namespace caserun::testing
