// Lossy UTF-8 decoding: one U+FFFD per maximal ill-formed subpart, as the Unicode Standard's
// examples count them.

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "base/utf8.h"
#include "selftest/support/double_runs.h"

namespace caserun::testing {
namespace {

// U+FFFD in UTF-8, three bytes long, so decoding can make a text longer than its input.
const std::string replacement = "\xef\xbf\xbd";

// Builds the expected text for `count` ill-formed subparts in a row; zero gives an empty string.
std::string replacements(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += replacement;
    return text;
}

struct LossyCase {
    const char* label;
    std::string bytes;
    std::string decoded;
};

void PrintTo(const LossyCase& row, std::ostream* out) {
    *out << row.label;
}

class LossyDecoding : public ::testing::TestWithParam<LossyCase> {};

// Checks three functions against one expected text: the decoded bytes, the size computed for them,
// and validity, which must hold exactly when decoding changes nothing.
TEST_P(LossyDecoding, ReplacesEachMaximalSubpart) {
    EXPECT_EQ(decode_utf8_lossy(GetParam().bytes), GetParam().decoded);
    EXPECT_EQ(decoded_utf8_lossy_size(GetParam().bytes), GetParam().decoded.size());
    EXPECT_EQ(is_valid_utf8(GetParam().bytes), GetParam().bytes == GetParam().decoded);
}

// Decoded in pieces: stretches longer than the gathering buffer, on both sides of a run of
// replacements longer than it, come out whole and in order; a refused piece ends the decoding.
TEST(LossyDecodingInPieces, GivesTheSameTextAndStopsWhenRefused) {
    const std::string valid(100000, 'a');
    // No 0xff can join a sequence, so each byte gives its own replacement: 30000 bytes in, 90000
    // out.
    const std::string invalid(30000, '\xff');
    // The last two bytes begin a three-byte sequence that never ends; together they are one
    // subpart and give a single replacement.
    const std::string bytes = valid + invalid + "\xc3\xa9" + valid + "\xe2\x82";
    const std::string decoded = valid + replacements(30000) + "\xc3\xa9" + valid + replacement;
    std::vector<std::string> pieces;
    // Each piece is copied, because the view is only relied on during the call.
    EXPECT_TRUE(decode_utf8_lossy_to(bytes, [&](std::string_view piece) {
        pieces.emplace_back(piece);
        return true;
    }));
    std::string joined;
    for (const std::string& piece : pieces)
        joined += piece;
    EXPECT_EQ(joined, decoded);
    // The valid stretch at the start must arrive as one piece of 100000 bytes, not cut into
    // buffer-sized parts.
    EXPECT_EQ(pieces.front(), valid);
    EXPECT_EQ(decoded_utf8_lossy_size(bytes), decoded.size());

    std::size_t calls = 0;
    // The first call returns true (1 < 2) and the second false (2 < 2), so the decoder has to
    // report the refusal and make no third call.
    EXPECT_FALSE(decode_utf8_lossy_to(bytes, [&](std::string_view) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2u);
}

// A subpart ends before the first byte that can't continue it. F0 9F 94 is a good start cut short
// and gives one replacement, but in F0 80 80 AF the 80 may not follow F0, so all four bytes are
// replaced one by one. Surrogates, ED A0 80, give three for the same reason.
INSTANTIATE_TEST_SUITE_P(
    Bytes, LossyDecoding,
    ::testing::Values(
        LossyCase{"valid", "a\xc3\xa9\xe6\x97\xa5\xf0\x9f\x94\x94",
                  "a\xc3\xa9\xe6\x97\xa5\xf0\x9f\x94\x94"},
        LossyCase{"empty", "", ""},
        // The Standard's table of maximal subparts: 61 F1 80 80 E1 80 C2 62 80 63 80 BF 64.
        LossyCase{"truncated_sequences", "\x61\xf1\x80\x80\xe1\x80\xc2\x62\x80\x63\x80\xbf\x64",
                  "a" + replacements(3) + "b" + replacement + "c" + replacements(2) + "d"},
        LossyCase{"overlong_two_bytes", "\xc0\xaf", replacements(2)},
        LossyCase{"overlong_three_bytes", "\xe0\x80\xaf", replacements(3)},
        LossyCase{"overlong_four_bytes", "\xf0\x80\x80\xaf", replacements(4)},
        LossyCase{"surrogate", "\xed\xa0\x80", replacements(3)},
        LossyCase{"beyond_the_last_code_point", "\xf4\x90\x80\x80", replacements(4)},
        LossyCase{"invalid_lead_bytes", "\xf5\xff\xfe", replacements(3)},
        LossyCase{"lone_continuation", "\x80x\xbf", replacement + "x" + replacement},
        LossyCase{"cut_at_the_end", "ab\xe2\x82", "ab" + replacement},
        LossyCase{"four_byte_cut_short",
                  "\xf0\x9f\x94"
                  "x",
                  replacement + "x"},
        LossyCase{"largest_code_point", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"}),
    ByLabel());

}  // namespace
}  // namespace caserun::testing
