// The UTF-16 that Windows hands over, as the tool's UTF-8.

#include <gtest/gtest.h>

#include <string>

#include "launcher/launch_description.h"
#include "support/test_paths.h"
#include "vorn/wide_text_win32.h"
#include "vorn_fixture.h"

namespace vorn::testing {
namespace {

// Checks the wide and narrow conversions in-process, then their effect on a real run of the tool.
// A lone surrogate is kept as three ill-formed bytes instead of being replaced, which lets the
// later UTF-8 check refuse the body.
TEST(WideText, ConvertsPairsAndKeepsLoneSurrogatesDetectable) {
    EXPECT_EQ(narrow_from_wide(L"a\u00e9\u20ac"), "a\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(narrow_from_wide(std::wstring{0xD83D, 0xDE00}), "\xF0\x9F\x98\x80");
    EXPECT_EQ(narrow_from_wide(std::wstring{L'x', 0xD800}), "x\xED\xA0\x80");
    EXPECT_EQ(narrow_from_wide(std::wstring{0xDE00, 0xD83D}), "\xED\xB8\x80\xED\xA0\xBD");
    for (const std::wstring& wide : {std::wstring(L"plain"), std::wstring{0xD83D, 0xDE00, L'!'},
                                     std::wstring{0xDC00, L'a'}, std::wstring{0xFFFF, 0x0080}}) {
        // Equality here shows that nothing is lost, even for the unpaired 0xDC00.
        EXPECT_EQ(wide_from_narrow(narrow_from_wide(wide)), wide);
    }
    EXPECT_EQ(wide_from_narrow("a\xFF"
                               "b\xE2\x82"),
              (std::wstring{L'a', 0xFFFD, L'b', 0xFFFD, 0xFFFD}));
}

TEST(WideCommandLine, ALoneSurrogateInAnArgumentIsRefusedAsIllFormedUtf8) {
    const ScratchHome home;
    caserun::LaunchDescription vorn;
    vorn.program = caserun::testing::vorn_program();
    caserun::set_env(vorn, "HOME", home.path());
    caserun::set_env(vorn, "DRELK_HOME", home.drelk());
    // A separate literal for "b" ends the \x80 escape, since "b" is itself a hex digit.
    caserun::add_args(vorn, {"new-alarm", "x", "+1h", "--",
                             "a\xED\xA0\x80"
                             "b"});
    const auto run = caserun::run_captured(vorn);
    ASSERT_TRUE(run.ok()) << run.error().debug_text();
    EXPECT_EQ(run->status, 2u);
    EXPECT_EQ(run->stderr_bytes,
              "NEW-ALARM-INVALID: the reminder body is not valid UTF-8 (byte 1 of 5)\n");
    // An empty result also covers a store file that was never created, because stored() maps an
    // unopenable file to "".
    EXPECT_EQ(home.stored(), "");
}

}  // namespace
}  // namespace vorn::testing
