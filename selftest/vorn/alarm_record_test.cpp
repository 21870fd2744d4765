// The store line of an alarm: how it is written and read back.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "vorn/alarm_record.h"
#include "vorn/json_text.h"

namespace vorn {
namespace {

using namespace std::literals;

TEST(JsonString, EscapesQuotesBackslashesAndControlCharactersOnly) {
    EXPECT_EQ(json_string("q\" b\\ \b\f\n\r\t \x01\x1F\x7F /\xC3\xA9\0"sv),
              "\"q\\\" b\\\\ \\b\\f\\n\\r\\t \\u0001\\u001f\x7F /\xC3\xA9\\u0000\"");
}

TEST(JsonString, ForDisplayAlsoShowsDeleteAndIllFormedBytes) {
    // The cut-off sequence \xE2\x82 is shown byte by byte, while the complete \xC3\xA9 is left
    // readable.
    EXPECT_EQ(quoted_for_display("a\x7F\xFF\xC3\xA9\xE2\x82"),
              "\"a\\u007f\\xff\xC3\xA9\\xe2\\x82\"");
}

TEST(AlarmRecord, RoundTripsThroughItsStoreLine) {
    const AlarmRecord record{"id-1", "2026-12-20T11:00:00Z",
                             "line \"one\"\nline \\two\\ \xF0\x9F\x98\x80\x01",
                             "2026-12-20T10:00:00Z"};
    const std::string line = format_alarm_record(record);
    ASSERT_EQ(line.back(), '\n');
    // The parser takes the line without its line end, so the last byte is cut off first.
    const std::optional<AlarmRecord> parsed =
        parse_alarm_record(std::string_view(line).substr(0, line.size() - 1));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->id, record.id);
    EXPECT_EQ(parsed->due, record.due);
    EXPECT_EQ(parsed->body, record.body);
    EXPECT_EQ(parsed->created, record.created);
}

TEST(AlarmRecord, ReadsEscapesWrittenByOtherTools) {
    const std::optional<AlarmRecord> parsed =
        parse_alarm_record(R"({"other":"x","body":"\ud83d\ude00 \u00e9\/\"","due":"d","id":"i"})");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->body, "\xF0\x9F\x98\x80 \xC3\xA9/\"");
    EXPECT_EQ(parsed->created, "");
}

class DamagedLine : public ::testing::TestWithParam<std::string> {};

TEST_P(DamagedLine, IsNotARecord) {
    EXPECT_FALSE(parse_alarm_record(GetParam()).has_value());
}

// One defect to a line: missing fields, a lost brace or comma, text or a comma too many, a number
// as id, half or swapped surrogates, an unknown or short escape, and a raw tab inside a string.
INSTANTIATE_TEST_SUITE_P(
    Table, DamagedLine,
    ::testing::Values(R"()", R"({})", R"({"id":"i","due":"d"})",
                      R"({"id":"i","due":"d","body":"b")", R"({"id":"i","due":"d","body":"b"} x)",
                      R"({"id":"i","due":"d","body":"b",})", R"({"id":"i" "due":"d","body":"b"})",
                      R"({"id":1,"due":"d","body":"b"})", R"({"id":"i","due":"d","body":"\ud800"})",
                      R"({"id":"i","due":"d","body":"\ude00\ud83d"})",
                      R"({"id":"i","due":"d","body":"\x"})",
                      R"({"id":"i","due":"d","body":"\u12"})",
                      std::string("{\"id\":\"i\",\"due\":\"d\",\"body\":\"a\tb\"}")));

}  // namespace
}  // namespace vorn
