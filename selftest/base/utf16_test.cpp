// UTF-16 and UTF-8 (WTF-8 for unpaired surrogates) back and forth.

#include <gtest/gtest.h>

#include <ostream>

#include "base/utf16.h"
#include "selftest/support/double_runs.h"

namespace caserun::testing {
namespace {

// A row holds both spellings of one text, and `valid` is false when the wide one has a surrogate
// without its partner.
struct WideCase {
    const char* label;
    std::wstring wide;
    std::string narrow;
    bool valid;
};

// GoogleTest finds this by argument-dependent lookup, so a failure shows the label and not the raw
// bytes.
void PrintTo(const WideCase& row, std::ostream* out) {
    *out << row.label;
}

class WideText : public ::testing::TestWithParam<WideCase> {};

// Both directions are compared with fixed texts, so two conversions wrong in matching ways can't
// pass. Unpaired surrogates must survive as well, although they make the text invalid.
TEST_P(WideText, RoundTripsWithoutLoss) {
    EXPECT_EQ(wide_to_utf8(GetParam().wide), GetParam().narrow);
    EXPECT_EQ(utf8_to_wide(GetParam().narrow), GetParam().wide);
    EXPECT_EQ(is_valid_utf16(GetParam().wide), GetParam().valid);
}

// The literals are split before `b` because a hex escape would take that letter as another digit.
// The row with a NUL passes its length, since a plain literal would end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Texts, WideText,
    ::testing::Values(WideCase{"empty", L"", "", true},
                      WideCase{"ascii", L"vorn.exe", "vorn.exe", true},
                      WideCase{"two_and_three_bytes", L"\x00e9\x65e5", "\xc3\xa9\xe6\x97\xa5",
                               true},
                      WideCase{"surrogate_pair", L"\xd83d\xdd14", "\xf0\x9f\x94\x94", true},
                      WideCase{"lone_high_surrogate",
                               L"a\xd800"
                               L"b",
                               "a\xed\xa0\x80"
                               "b",
                               false},
                      WideCase{"lone_low_surrogate", L"\xdc00", "\xed\xb0\x80", false},
                      WideCase{"high_at_the_end", L"x\xdbff", "x\xed\xaf\xbf", false},
                      WideCase{"reversed_pair", L"\xdc00\xd800", "\xed\xb0\x80\xed\xa0\x80", false},
                      WideCase{"nul", std::wstring(L"a\0b", 3), std::string("a\0b", 3), true}),
    ByLabel());

// Here the way back is lost: 0xff can't start a sequence and 0xc3 lacks its second byte, so each
// becomes one U+FFFD.
TEST(WideText, InvalidUtf8BecomesReplacementCharacters) {
    EXPECT_EQ(utf8_to_wide("a\xff\xc3"), L"a\xfffd\xfffd");
}

}  // namespace
}  // namespace caserun::testing
