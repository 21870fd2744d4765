// The command line a Windows tool receives, as the tool itself reads it.

#include <gtest/gtest.h>

#include "selftest/support/double_runs.h"

namespace caserun::testing {
namespace {

// What the tool itself finds in GetCommandLineW is the line built here.
TEST(CommandLine, ReachesTheToolUnchanged) {
    ToolFiles files;
    LaunchDescription description = double_launch();
    files.record_into(description, "record");
    add_args(description, {"", "a b\\", "a\"b", "+1h"});
    run_or_fail(description);
    EXPECT_EQ(
        files.record("record").texts("command_line"),
        std::vector<std::string>{"\"" + description.program + "\" \"\" \"a b\\\\\" a\\\"b +1h"});
}

}  // namespace
}  // namespace caserun::testing
