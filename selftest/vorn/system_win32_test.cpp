// The command line that Windows hands over as UTF-16, read as the tool's UTF-8.

#include <gtest/gtest.h>

#include <string>

#include "launcher/launcher.h"
#include "selftest/support/test_paths.h"
#include "selftest/vorn/vorn_fixture.h"

namespace vorn::testing {
namespace {

// Passes the built tool an argument holding half of a surrogate pair, and checks that the body is
// refused and nothing is stored.
TEST(WideCommandLine, ALoneSurrogateInAnArgumentIsRefusedAsIllFormedUtf8) {
    const ScratchHome home;
    caserun::LaunchDescription vorn;
    vorn.program = caserun::testing::vorn_program();
    caserun::set_env(vorn, "HOME", home.path());
    caserun::set_env(vorn, "DRELK_HOME", home.drelk());
    // ED A0 80 encodes U+D800. The literal is split because `b` would otherwise be read as another
    // hex digit.
    caserun::add_args(vorn, {"new-alarm", "x", "+1h", "--",
                             "a\xED\xA0\x80"
                             "b"});
    const auto run = caserun::run_captured(vorn);
    ASSERT_TRUE(run.ok()) << run.error().debug_text();
    EXPECT_EQ(run->status, 2u);
    // Bytes count from 0: `a` is byte 0, and 1 + 3 + 1 makes 5.
    EXPECT_EQ(run->stderr_bytes,
              "NEW-ALARM-INVALID: the reminder body is not valid UTF-8 (byte 1 of 5)\n");
    EXPECT_EQ(home.stored(), "");
}

}  // namespace
}  // namespace vorn::testing
