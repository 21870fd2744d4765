// The tool's splitting of a command line against the system's own.

#include <gtest/gtest.h>

#include "selftest/support/system_split_win32.h"
#include "vorn/split_command_line.h"

namespace vorn::testing {
namespace {

TEST(SplitCommandLine, SplitsEveryLineAsTheSystemDoes) {
    caserun::testing::expect_splits_as_the_system(&split_command_line);
}

}  // namespace
}  // namespace vorn::testing
