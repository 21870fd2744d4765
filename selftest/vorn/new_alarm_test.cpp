// `new-alarm` and the ways its reminder body arrives.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "selftest/vorn/vorn_fixture.h"
#include "vorn/command_dispatch.h"
#include "vorn/system.h"

namespace vorn::testing {
namespace {

// Runs `new-alarm` in-process with `--message-file` to check how an unreadable file and the body
// size limit are handled, and what reaches the store in each case.
ToolOutcome run_with(const FakeWorld& world, const std::vector<std::string>& arguments) {
    return run_vorn(arguments, world.context());
}

TEST(MessageFile, ThatCannotBeReadIsARefusalNamingTheFile) {
    const ScratchHome home;
    const std::string missing = home.join("missing.txt");
    const ToolOutcome outcome =
        run_with(FakeWorld::for_home(home), {"new-alarm", "x", "+1h", "--message-file", missing});
    EXPECT_EQ(outcome.exit_code, 2);
    // The reason is taken from `read_file` on the same missing path, so the test does not depend
    // on the system's wording.
    EXPECT_EQ(outcome.standard_error, "NEW-ALARM-INVALID: cannot read message file \"" + missing +
                                          "\": " + read_file(missing, 1).failure().message + "\n");
    EXPECT_EQ(home.stored(), "");
}

TEST(MessageFile, LargerThanTheLimitIsRefusedAndAtTheLimitAccepted) {
    const ScratchHome home;
    const std::string message = home.join("msg.txt");
    const FakeWorld world = FakeWorld::for_home(home);
    // One byte over the limit first, then exactly 65536 bytes in the same file. The single stored
    // line at the end comes from the second run, so the refused one left nothing behind.
    ASSERT_TRUE(caserun::write_file(message, std::string(65537, 'm')).ok());
    EXPECT_EQ(run_with(world, {"new-alarm", "x", "+1h", "--message-file", message}).standard_error,
              "NEW-ALARM-INVALID: the reminder body is larger than 65536 bytes\n");
    ASSERT_TRUE(caserun::write_file(message, std::string(65536, 'm')).ok());
    EXPECT_EQ(run_with(world, {"new-alarm", "x", "+1h", "--message-file", message}).exit_code, 0);
    EXPECT_EQ(lines_of(home.stored()).size(), 1u);
}

}  // namespace
}  // namespace vorn::testing
