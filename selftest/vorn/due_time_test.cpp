// WHEN texts and the calendar arithmetic behind them.

#include <gtest/gtest.h>

#include <string>

#include "selftest/vorn/vorn_fixture.h"
#include "vorn/due_time.h"

namespace vorn::testing {
namespace {

// Runs WHEN texts through `parse_due_time` with the clock held at `fixed_now`, and checks either
// the formatted UTC result or the refusal. A table of delays and a table of timestamps feed one
// parameterized body, where an empty `due` selects the refusal branch. Separate tests pin the
// wording for impossible calendar fields and take second counts to text, and to civil time and
// back.
struct DueRow {
    std::string when;
    std::string due;  // empty: refused
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// `DueRow`; a failing case then shows its WHEN text.
void PrintTo(const DueRow& row, std::ostream* out) {
    *out << row.when;
}

class DueTime : public ::testing::TestWithParam<DueRow> {};

TEST_P(DueTime, IsParsedAsExpected) {
    const Result<UnixSeconds> due = parse_due_time(GetParam().when, fixed_now);
    if (GetParam().due.empty()) {
        // The streamed operand is evaluated only when the check fails, which is when `due` holds a
        // value.
        EXPECT_FALSE(due.ok()) << format_utc(due.value());
    } else {
        ASSERT_TRUE(due.ok()) << due.failure().message;
        EXPECT_EQ(format_utc(due.value()), GetParam().due);
    }
}

// From 20 December, 71 days are 11 to the year's end, 31 and 28 for January and February, and one
// more to 1 March. 18446744073709551617 is 2^64 + 1, which would wrap to a one-second delay in
// unchecked 64-bit arithmetic.
INSTANTIATE_TEST_SUITE_P(
    Delays, DueTime,
    ::testing::Values(
        DueRow{"+1s", "2026-12-20T10:00:01Z"}, DueRow{"+007m", "2026-12-20T10:07:00Z"},
        DueRow{"+14h", "2026-12-21T00:00:00Z"}, DueRow{"+71d", "2027-03-01T10:00:00Z"},
        // The last second that has a four-digit year, and one past it.
        DueRow{"+251604539999s", "9999-12-31T23:59:59Z"}, DueRow{"+251604540000s", ""},
        DueRow{"+2912089d", "9999-12-31T10:00:00Z"}, DueRow{"+2912090d", ""},
        DueRow{"+18446744073709551617s", ""}, DueRow{"+", ""}, DueRow{"+-1h", ""},
        DueRow{"+1H", ""}, DueRow{"+1 h", ""}, DueRow{" +1h", ""}, DueRow{"", ""}));

// 2400 is a leap year because 400 divides it; 2100 is not. The last row is well formed but lies
// before `fixed_now`.
INSTANTIATE_TEST_SUITE_P(
    Timestamps, DueTime,
    ::testing::Values(DueRow{"2030-01-02T03:04:05Z", "2030-01-02T03:04:05Z"},
                      DueRow{"2400-02-29T00:00:00Z", "2400-02-29T00:00:00Z"},
                      DueRow{"2100-02-29T00:00:00Z", ""}, DueRow{"2027-04-31T00:00:00Z", ""},
                      DueRow{"2027-00-10T00:00:00Z", ""}, DueRow{"2027-01-00T00:00:00Z", ""},
                      DueRow{"2027-01-01T23:59:59Z", "2027-01-01T23:59:59Z"},
                      DueRow{"2027-01-01T24:00:00Z", ""}, DueRow{"2027-01-01T00:60:00Z", ""},
                      DueRow{"2027-01-01T00:00:60Z", ""}, DueRow{"2027-01-01T00:00:00.5Z", ""},
                      DueRow{"2027-01-01T00:00:00", ""}, DueRow{"2027-01-01T00:00:00ZZ", ""},
                      DueRow{"2027-01-01 00:00:00Z", ""}, DueRow{"2027-1-01T00:00:00Z", ""},
                      DueRow{"+027-01-01T00:00:00Z", ""}, DueRow{"1999-12-31T23:59:59Z", ""}));

TEST(DueTimeMessages, NameTheFaultyField) {
    // Reads `failure()` unchecked, so a text passed here must be one that is refused.
    const auto message = [](const char* when) {
        return parse_due_time(when, fixed_now).failure().message;
    };
    EXPECT_EQ(message("2100-02-29T00:00:00Z"),
              "WHEN \"2100-02-29T00:00:00Z\" is not a real time: there is no day 29 in 2100-02");
    EXPECT_EQ(message("2027-00-10T00:00:00Z"),
              "WHEN \"2027-00-10T00:00:00Z\" is not a real time: there is no month 00");
    EXPECT_EQ(message("2027-01-01T24:00:00Z"),
              "WHEN \"2027-01-01T24:00:00Z\" is not a real time: there is no hour 24");
    EXPECT_EQ(message("2027-01-01T00:60:00Z"),
              "WHEN \"2027-01-01T00:60:00Z\" is not a real time: there is no minute 60");
    EXPECT_EQ(message("2027-01-01T00:00:60Z"),
              "WHEN \"2027-01-01T00:00:60Z\" is not a real time: there is no second 60");
}

TEST(UtcTime, FormatsAndConvertsBackAcrossEraAndLeapBoundaries) {
    // -1 must round down to second 86399 of the day before, not toward zero.
    const struct {
        UnixSeconds seconds;
        const char* text;
    } known[] = {{0, "1970-01-01T00:00:00Z"},          {-1, "1969-12-31T23:59:59Z"},
                 {951782400, "2000-02-29T00:00:00Z"},  {951868800, "2000-03-01T00:00:00Z"},
                 {fixed_now, "2026-12-20T10:00:00Z"},  {earliest_time, "0000-01-01T00:00:00Z"},
                 {latest_time, "9999-12-31T23:59:59Z"}};
    for (const auto& entry : known) {
        EXPECT_EQ(format_utc(entry.seconds), entry.text);
        EXPECT_EQ(to_unix_seconds(to_civil_time(entry.seconds)), entry.seconds) << entry.text;
    }
}

}  // namespace
}  // namespace vorn::testing
