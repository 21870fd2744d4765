// The tool's own splitting of a Windows command line, rule by rule: the same table as the
// runner's copy.

#include <gtest/gtest.h>

#include "selftest/support/command_line_table.h"
#include "selftest/support/double_runs.h"
#include "vorn/split_command_line.h"

namespace vorn::testing {
namespace {

using caserun::testing::CommandLineCase;
using caserun::testing::shown_arguments;
using caserun::testing::shown_units;

class SplitCommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(SplitCommandLine, GivesTheExactArguments) {
    EXPECT_EQ(shown_arguments(split_command_line(GetParam().line)),
              shown_arguments(GetParam().arguments))
        << "line " << shown_units(GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Rules, SplitCommandLine,
                         ::testing::ValuesIn(caserun::testing::command_line_cases()),
                         caserun::testing::ByLabel());

TEST(SplitCommandLine, EmptyLineGivesNothing) {
    EXPECT_EQ(split_command_line(L""), std::vector<std::wstring>{});
}

}  // namespace
}  // namespace vorn::testing
