// What a reminder body may hold, and what is stored of it.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "vorn/reminder_body.h"
#include "vorn/utf8_text.h"

namespace vorn {
namespace {

struct Utf8Row {
    std::string bytes;
    std::optional<std::size_t> first_bad;
};

void PrintTo(const Utf8Row& row, std::ostream* out) {
    for (const char c : row.bytes) {
        *out << std::hex << static_cast<int>(static_cast<unsigned char>(c)) << ' ';
    }
}

class Utf8Table : public ::testing::TestWithParam<Utf8Row> {};

TEST_P(Utf8Table, FindsTheFirstIllFormedByte) {
    EXPECT_EQ(first_invalid_utf8(GetParam().bytes), GetParam().first_bad);
}

INSTANTIATE_TEST_SUITE_P(
    WellFormed, Utf8Table,
    ::testing::Values(Utf8Row{"plain", std::nullopt}, Utf8Row{std::string("a\0b", 3), std::nullopt},
                      Utf8Row{"\xC2\x80\xDF\xBF", std::nullopt},
                      Utf8Row{"\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF", std::nullopt},
                      Utf8Row{"\xF0\x90\x80\x80\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", std::nullopt}));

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

TEST(ReminderBody, DropsTrailingLineEndsOnly) {
    EXPECT_EQ(accept_reminder_body("a\n").value(), "a");
    EXPECT_EQ(accept_reminder_body("a\r\n\n\r\n").value(), "a");
    EXPECT_EQ(accept_reminder_body("a\nb\n").value(), "a\nb");
    EXPECT_EQ(accept_reminder_body("\na").value(), "\na");
    EXPECT_EQ(accept_reminder_body("a\r").value(), "a\r");
    EXPECT_EQ(accept_reminder_body("a\n\r").value(), "a\n\r");
    EXPECT_EQ(accept_reminder_body(" ").value(), " ");
}

TEST(ReminderBody, RefusesEmptyOversizedAndIllFormedBodies) {
    EXPECT_EQ(accept_reminder_body("\n\r\n").failure().message, "the reminder body is empty");
    EXPECT_EQ(accept_reminder_body("").failure().message, "the reminder body is empty");
    EXPECT_EQ(accept_reminder_body(std::string(65537, '\n')).failure().message,
              "the reminder body is larger than 65536 bytes");
    EXPECT_EQ(accept_reminder_body("ab\xF4\x90\x80\x80").failure().message,
              "the reminder body is not valid UTF-8 (byte 2 of 6)");
    EXPECT_EQ(accept_reminder_body(std::string(65535, 'x') + "\n").value(),
              std::string(65535, 'x'));
}

}  // namespace
}  // namespace vorn
