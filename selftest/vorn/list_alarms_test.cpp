// `vorn list-alarms`: what it prints from the store.

#include <gtest/gtest.h>

#include <string>

#include "selftest/vorn/vorn_fixture.h"
#include "vorn/command_dispatch.h"

namespace vorn::testing {
namespace {

// Fills a scratch store, through `new-alarm` or by writing raw lines, then runs `list-alarms`
// in-process and compares both output streams and the exit code. The store file under the scratch
// home is all that links the writing and the listing, since `list` builds a new `FakeWorld` for
// each call. That world is a temporary which the context points into, so the context must be used
// within the same expression.
ToolOutcome list(const ScratchHome& home) {
    return run_vorn({"list-alarms"}, FakeWorld::for_home(home).context());
}

TEST(ListAlarms, PrintsEachAlarmEarliestDueFirstWithTheBodysFirstLine) {
    const ScratchHome home;
    FakeWorld world = FakeWorld::for_home(home);
    ASSERT_EQ(
        run_vorn({"new-alarm", "late", "+2h", "--", "call back\nabout the plan"}, world.context())
            .exit_code,
        0);
    ASSERT_EQ(run_vorn({"new-alarm", "early", "+1h", "--", "stand-up\r\nnotes"}, world.context())
                  .exit_code,
              0);
    // `late` and `tie` fall due at the same second and print in the order they were stored. The
    // bell and escape bytes each come out as `?`, so a body cannot drive the terminal.
    ASSERT_EQ(run_vorn({"new-alarm", "tie", "+2h", "--", "bell\x07 \x1B[31mred"}, world.context())
                  .exit_code,
              0);
    const ToolOutcome outcome = list(home);
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(outcome.standard_output,
              "early  2026-12-20T11:00:00Z  stand-up\n"
              "late  2026-12-20T12:00:00Z  call back\n"
              "tie  2026-12-20T12:00:00Z  bell? ?[31mred\n");
    EXPECT_EQ(outcome.standard_error, "");
}

TEST(ListAlarms, WithoutAStorePrintsNothing) {
    const ScratchHome home;
    const ToolOutcome outcome = list(home);
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(outcome.standard_output, "");
    EXPECT_EQ(outcome.standard_error, "");
}

TEST(ListAlarms, ReportsDamagedLinesAndStillListsTheRest) {
    const ScratchHome home;
    ASSERT_TRUE(
        caserun::write_file(
            home.store(),
            "{\"id\":\"a\",\"due\":\"2026-12-21T00:00:00Z\",\"body\":\"fine\"}\n"
            "\n"
            "{\"id\":\"b\",\"due\":\"2026-12-21T00:00:00Z\",\"bo\n"
            "{ \"body\" : \"spaced\\u00e9\" , \"id\" : \"c\", \"due\" : \"2026-12-20T00:00:00Z\" }")
            .ok());
    const ToolOutcome outcome = list(home);
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(outcome.standard_output,
              "c  2026-12-20T00:00:00Z  spaced\xC3\xA9\n"
              "a  2026-12-21T00:00:00Z  fine\n");
    EXPECT_EQ(outcome.standard_error,
              "vorn list-alarms: line 3 of \"" + home.store() + "\" is not an alarm record\n");
}

}  // namespace
}  // namespace vorn::testing
