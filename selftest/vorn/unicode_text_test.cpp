// UTF-8 well-formedness, and the UTF-16 that Windows hands over as the tool's UTF-8.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "vorn/unicode_text.h"

namespace vorn {
namespace {

// Tests first_invalid_utf8 against a table of byte strings, then the conversions between wide and
// narrow text in both directions. The two parts meet at surrogates: the converter writes a lone
// one as three bytes, which the validity check reports as ill-formed.
struct Utf8Row {
    std::string bytes;
    std::optional<std::size_t> first_bad;
};

void PrintTo(const Utf8Row& row, std::ostream* out) {
    // Going through unsigned char stops sign extension, which could print 0x80 as ffffff80 where
    // char is signed.
    for (const char c : row.bytes) {
        *out << std::hex << static_cast<int>(static_cast<unsigned char>(c)) << ' ';
    }
}

class Utf8Table : public ::testing::TestWithParam<Utf8Row> {};

TEST_P(Utf8Table, FindsTheFirstIllFormedByte) {
    EXPECT_EQ(first_invalid_utf8(GetParam().bytes), GetParam().first_bad);
}

// Rows sit on the edges of the valid ranges, such as U+0080 and U+07FF, or U+D7FF and U+E000
// around the surrogates. The explicit length keeps the embedded NUL from ending the string.
INSTANTIATE_TEST_SUITE_P(
    WellFormed, Utf8Table,
    ::testing::Values(Utf8Row{"plain", std::nullopt}, Utf8Row{std::string("a\0b", 3), std::nullopt},
                      Utf8Row{"\xC2\x80\xDF\xBF", std::nullopt},
                      Utf8Row{"\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF", std::nullopt},
                      Utf8Row{"\xF0\x90\x80\x80\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", std::nullopt}));

// The offset names the start of the bad sequence, not the byte that breaks it: in "x\xE0\x9F\xBF"
// 9F is out of range, yet the answer is 1.
INSTANTIATE_TEST_SUITE_P(IllFormed, Utf8Table,
                         ::testing::Values(Utf8Row{"ab\x80", 2},         // stray continuation byte
                                           Utf8Row{"\xC0\x80", 0},       // overlong NUL
                                           Utf8Row{"\xC1\xBF", 0},       // overlong
                                           Utf8Row{"x\xE0\x9F\xBF", 1},  // overlong three-byte form
                                           Utf8Row{"\xED\xA0\x80", 0},   // surrogate U+D800
                                           Utf8Row{"ok\xED\xBF\xBF", 2},  // surrogate U+DFFF
                                           Utf8Row{"\xF0\x8F\xBF\xBF",
                                                   0},  // overlong four-byte form
                                           Utf8Row{"\xF4\x90\x80\x80", 0},  // beyond U+10FFFF
                                           Utf8Row{"\xF5\x80\x80\x80", 0},  // no such lead byte
                                           Utf8Row{"\xFF", 0},              //
                                           Utf8Row{"\xE2\x82", 0},          // cut off at the end
                                           Utf8Row{"\xE2\x82x", 0},  // cut off by an ASCII byte
                                           Utf8Row{"\xF0\x9F\x98", 0}));

TEST(WideText, ConvertsPairsAndKeepsLoneSurrogatesDetectable) {
    EXPECT_EQ(narrow_from_wide(L"a\u00e9\u20ac"), "a\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(narrow_from_wide(std::wstring{0xD83D, 0xDE00}), "\xF0\x9F\x98\x80");
    EXPECT_EQ(narrow_from_wide(std::wstring{L'x', 0xD800}), "x\xED\xA0\x80");
    // A pair in the wrong order is two lone surrogates, so each half gets its own three bytes.
    EXPECT_EQ(narrow_from_wide(std::wstring{0xDE00, 0xD83D}), "\xED\xB8\x80\xED\xA0\xBD");
    for (const std::wstring& wide : {std::wstring(L"plain"), std::wstring{0xD83D, 0xDE00, L'!'},
                                     std::wstring{0xDC00, L'a'}, std::wstring{0xFFFF, 0x0080}}) {
        // Lone surrogates must survive the round trip, so wide_from_narrow decodes three-byte
        // forms that first_invalid_utf8 rejects.
        EXPECT_EQ(wide_from_narrow(narrow_from_wide(wide)), wide);
    }
    // Every undecodable byte becomes its own U+FFFD: one for FF, two for the cut-off E2 82.
    EXPECT_EQ(wide_from_narrow("a\xFF"
                               "b\xE2\x82"),
              (std::wstring{L'a', 0xFFFD, L'b', 0xFFFD, 0xFFFD}));
}

}  // namespace
}  // namespace vorn
