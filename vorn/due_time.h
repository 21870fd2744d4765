#pragma once
// The WHEN argument of `new-alarm`: a delay such as `+90m`, or a UTC time such as
// `2026-12-20T10:00:00Z`; and the calendar arithmetic behind it, for UTC times counted in whole
// seconds since 1970-01-01T00:00:00Z.

#include <cstdint>
#include <string>
#include <string_view>

#include "vorn/result.h"

namespace vorn {

/// Seconds since 1970-01-01T00:00:00Z, leap seconds not counted.
using UnixSeconds = std::int64_t;

/// The earliest and latest times that have an RFC 3339 form with a four-digit year.
inline constexpr UnixSeconds earliest_time = -62167219200;  // 0000-01-01T00:00:00Z
inline constexpr UnixSeconds latest_time = 253402300799;    // 9999-12-31T23:59:59Z

/// A proleptic Gregorian date and a time of day.
struct CivilTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

/// The number of days of `month` (1 to 12) in `year`.
int days_in_month(int year, int month);

/// `civil` as seconds since the epoch; the fields must already be in range.
UnixSeconds to_unix_seconds(const CivilTime& civil);

/// `seconds` (between `earliest_time` and `latest_time`) as a calendar date and time of day.
CivilTime to_civil_time(UnixSeconds seconds);

/// `seconds` as RFC 3339 text in UTC, such as `2026-12-20T10:00:00Z`.
std::string format_utc(UnixSeconds seconds);

/// The due time that `when` names, seen at the time `now`. A delay is `+`, a decimal number
/// and one unit (`s`, `m`, `h`, `d`); a time is `YYYY-MM-DDTHH:MM:SSZ` (`t` and `z` may be lower
/// case) naming a real calendar second. Refused: any other shape, a time before `now`, and
/// anything after `latest_time`.
Result<UnixSeconds> parse_due_time(std::string_view when, UnixSeconds now);

}  // namespace vorn
