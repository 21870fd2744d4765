/*
 * Checks the pieces that JSON output is put together from: escaped strings, numbers in plain
 * decimal, durations in seconds, and the builder that joins members into one line. The tables run
 * as value-parameterised suites, with `PrintTo` overloads that make a failing row readable.
 * Numbers are compared as exact text, and some are also parsed back, because a reader must get the
 * same double again.
 */
#include "runner/report/json_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <string_view>

#include "selftest/support/shown_bytes.h"

namespace caserun {
namespace {

struct EscapeCase {
    std::string input;
    std::string escaped;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of `EscapeCase`.
void PrintTo(const EscapeCase& row, std::ostream* out) {
    *out << testing::shown_bytes(row.input);
}

class JsonEscape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(JsonEscape, EscapesByteByByte) {
    EXPECT_EQ(json_escaped(GetParam().input), GetParam().escaped);
}

// The control byte row passes a length of 4 because its text begins with a NUL; without the length
// the string would be empty. Byte 0x7f is escaped although JSON would accept it raw, while `/` and
// `'` pass through.
INSTANTIATE_TEST_SUITE_P(
    Bytes, JsonEscape,
    ::testing::Values(EscapeCase{"plain text 123", "plain text 123"},
                      EscapeCase{"say \"hi\"", "say \\\"hi\\\""},
                      EscapeCase{"tests\\new_alarm_intake.cpp", "tests\\\\new_alarm_intake.cpp"},
                      EscapeCase{"\b\t\n\f\r", "\\b\\t\\n\\f\\r"},
                      EscapeCase{std::string("\0\x01\x0b\x1f", 4), "\\u0000\\u0001\\u000b\\u001f"},
                      EscapeCase{"\x1b[31m", "\\u001b[31m"}, EscapeCase{"\x7f", "\\u007f"},
                      EscapeCase{" ~/'<>&", " ~/'<>&"},
                      // Multi-byte characters and even stray bytes above 127 pass unchanged.
                      EscapeCase{"d\xC3\xA9j\xC3\xA0 \xE2\x86\x92 \xF0\x9F\x94\x94",
                                 "d\xC3\xA9j\xC3\xA0 \xE2\x86\x92 \xF0\x9F\x94\x94"},
                      EscapeCase{"\x80\xFF", "\x80\xFF"}));

// Only the added text is escaped. The quote already in `out` stays as it is, so a caller can open
// a string literal first and append its content afterwards.
TEST(JsonEscape, AppendsAfterExistingText) {
    std::string out = "\"";
    append_json_escaped(out, "a\"b");
    EXPECT_EQ(out, "\"a\\\"b");
}

struct RealCase {
    double value;
    std::string text;
};

// The value in its shortest form that reads back the same: `-0` and `1e+21` as they are.
void PrintTo(const RealCase& row, std::ostream* out) {
    // The shortest form of a double needs at most 24 characters, as in `-1.7976931348623157e+308`,
    // so 32 are enough and the call cannot run out of room.
    char digits[32];
    // `to_chars` writes no terminating NUL, so the end of the text has to come from `written.ptr`.
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, row.value);
    *out << std::string_view(digits, static_cast<std::size_t>(written.ptr - digits));
}

class RealText : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealText, WritesShortestPlainDecimal) {
    EXPECT_EQ(real_text(GetParam().value), GetParam().text);
}

// Negative zero loses its sign. 9007199254740993 is 2^53 + 1, which a double cannot hold, so the
// literal itself already becomes the 992 that is expected. Neither 1e21 nor 1.5e-9 may fall back
// to an exponent.
INSTANTIATE_TEST_SUITE_P(Values, RealText,
                         ::testing::Values(RealCase{0.0, "0"}, RealCase{-0.0, "0"},
                                           RealCase{1.0, "1"}, RealCase{60.0, "60"},
                                           RealCase{0.25, "0.25"}, RealCase{0.0000001, "0.0000001"},
                                           RealCase{0.1 + 0.2, "0.30000000000000004"},
                                           RealCase{123.456, "123.456"},
                                           RealCase{1e21, "1000000000000000000000"},
                                           RealCase{9007199254740993.0, "9007199254740992"},
                                           RealCase{1.5e-9, "0.0000000015"}));

TEST(RealText, ExtremeValuesReadBack) {
    const std::string smallest = real_text(5e-324);
    // The smallest double needs a single digit to read back, so 5e-324 is 323 zeros after the
    // point and then a 5.
    EXPECT_EQ(smallest, "0." + std::string(323, '0') + "5");
    const std::string largest = real_text(1.7976931348623157e308);
    // A value near 1.8e308 has 309 digits before the point, and nothing may follow them.
    EXPECT_EQ(largest.size(), 309u);
    EXPECT_EQ(std::strtod(largest.c_str(), nullptr), 1.7976931348623157e308);
}

TEST(RealText, EveryMillisecondStepReadsBackWithoutExponent) {
    // Steps of 7 ms give 715 values from 0 to 4998 ms with varied last digits, for example 0.007
    // and 0.014.
    for (int ms = 0; ms <= 5000; ms += 7) {
        const double value = ms / 1000.0;
        const std::string text = real_text(value);
        // The allowed set has no `e`, `+` or `-`, so an exponent in any form fails here.
        EXPECT_EQ(text.find_first_not_of("0123456789."), std::string::npos) << text;
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
    }
}

struct SecondsCase {
    std::chrono::nanoseconds duration;
    std::string text;
};

void PrintTo(const SecondsCase& row, std::ostream* out) {
    *out << row.duration.count() << "ns";
}

class SecondsOf : public ::testing::TestWithParam<SecondsCase> {};

// The duration goes through a double and then to text, so an inexact conversion would show up as
// extra digits: 3'141'592'653 ns must come out as exactly 3.141592653.
TEST_P(SecondsOf, IsWholeSecondsPlusNanoseconds) {
    EXPECT_EQ(real_text(seconds_of(GetParam().duration)), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Durations, SecondsOf,
                         ::testing::Values(SecondsCase{std::chrono::nanoseconds(0), "0"},
                                           SecondsCase{std::chrono::milliseconds(12), "0.012"},
                                           SecondsCase{std::chrono::nanoseconds(1), "0.000000001"},
                                           SecondsCase{std::chrono::milliseconds(1500), "1.5"},
                                           SecondsCase{std::chrono::seconds(60), "60"},
                                           SecondsCase{std::chrono::nanoseconds(3'141'592'653),
                                                       "3.141592653"}));

TEST(JsonLine, JoinsMembersInOrder) {
    JsonLine line;
    // This is the largest 64-bit unsigned value. It would lose its last digits if the builder
    // passed integers through a double.
    line.string("type", "test").integer("count", 18446744073709551615u).boolean("ignore", false);
    line.boolean("set", true).real("exec_time", 0.5).string("text", "a\nb");
    // `finish` is called on an rvalue, so the builder is given up here and should not be used
    // again. The line feed inside the text value becomes the two characters `\n`, which leaves the
    // closing line feed as the only real one, as a reader that splits on lines needs.
    EXPECT_EQ(std::move(line).finish(),
              "{ \"type\": \"test\", \"count\": 18446744073709551615, \"ignore\": false, "
              "\"set\": true, \"exec_time\": 0.5, \"text\": \"a\\nb\" }\n");
}

}  // namespace
}  // namespace caserun
