/*
 * Reads a due time given as a delay or a UTC timestamp and converts between calendar dates and
 * seconds since the epoch. The first character picks the parser: a delay is added to the current
 * time, while a timestamp is split into fields, checked against the calendar and then converted.
 * Both parsers return either seconds or a failure that quotes the input. The two calendar
 * conversions are inverses built on the same shifted year, so a change to one needs the matching
 * change in the other.
 */
#include "vorn/due_time.h"

#include <optional>
#include <string>

#include "vorn/json_text.h"

namespace vorn {

namespace {

constexpr std::int64_t seconds_per_day = 86400;

bool is_leap_year(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Days since 1970-01-01 of a civil date, counting in 400-year eras that start on March 1st
// so that the leap day falls at the end of each counted year.
std::int64_t days_from_civil(int year, int month, int day) {
    // January and February count as months 10 and 11 of the year before. For 1970-01-01, y is
    // 1969, era 4, year_of_era 369 and day_of_year 306; day_of_era is then 135080, and 4 * 146097
    // + 135080 - 719468 gives 0.
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    // Division truncates toward zero, so a negative year is moved down first. January of year 0
    // has y = -1, which gives era -1 and year_of_era 399 instead of a negative year_of_era.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t year_of_era = y - era * 400;
    const std::int64_t shifted_month = month > 2 ? month - 3 : month + 9;
    // (153 * m + 2) / 5 is the number of days before shifted month m: 0 for March, 31 for April,
    // 61 for May.
    const std::int64_t day_of_year = (153 * shifted_month + 2) / 5 + day - 1;
    const std::int64_t day_of_era =
        year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    // 400 Gregorian years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    return era * 146097 + day_of_era - 719468;
}

// Needs a value from 0 to 99; a larger one would yield a character that is not a digit.
void append_two_digits(std::string& out, int value) {
    out += static_cast<char>('0' + value / 10);
    out += static_cast<char>('0' + value % 10);
}

std::string named(std::string_view when) {
    return "WHEN " + quoted_for_display(when);
}

Failure too_late(std::string_view when) {
    return Failure{named(when) + " lies after " + format_utc(latest_time)};
}

std::optional<std::int64_t> unit_seconds(char unit) {
    switch (unit) {
        case 's':
            return 1;
        case 'm':
            return 60;
        case 'h':
            return 3600;
        case 'd':
            return 86400;
        default:
            return std::nullopt;
    }
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

Result<UnixSeconds> parse_delay(std::string_view when, UnixSeconds now) {
    // Relies on parse_due_time having seen the "+", so there is a character to drop.
    const std::string_view rest = when.substr(1);
    std::size_t digits = 0;
    while (digits < rest.size() && is_digit(rest[digits])) {
        ++digits;
    }
    if (digits == 0) {
        return Failure{named(when) + " needs a decimal number after \"+\""};
    }
    // Exactly one character may follow the digits. "+90m" leaves "90m" with two digits and unit m,
    // while "+90" and "+90min" yield no unit.
    const std::optional<std::int64_t> unit =
        rest.size() == digits + 1 ? unit_seconds(rest[digits]) : std::nullopt;
    if (!unit) {
        return Failure{named(when) + " must end in one unit: s, m, h or d"};
    }
    // Comparing against the largest count that still fits keeps every product far from overflow.
    const std::int64_t largest_count = now > latest_time ? -1 : (latest_time - now) / *unit;
    // With 100 seconds left before latest_time and unit m, largest_count is 1: +1m passes and +2m
    // is too late. When now is already past latest_time, the limit of -1 refuses even +0s.
    std::int64_t count = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        count = count * 10 + (rest[i] - '0');
        // Testing after each digit stops a long number before count can overflow; leading zeros do
        // no harm.
        if (count > largest_count) {
            return too_late(when);
        }
    }
    return now + count * *unit;
}

// The decimal number in `text[at, at + length)`, or nothing when a character is not a digit.
std::optional<int> read_number(std::string_view text, std::size_t at, std::size_t length) {
    // The caller must make sure the range lies inside the text. The longest field has four digits,
    // which fits an int.
    int value = 0;
    for (std::size_t i = at; i < at + length; ++i) {
        if (!is_digit(text[i])) {
            return std::nullopt;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

Failure not_real(std::string_view when, const std::string& detail) {
    return Failure{named(when) + " is not a real time: there is no " + detail};
}

std::string two_digits(int value) {
    return std::string{static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

Result<UnixSeconds> parse_timestamp(std::string_view when, UnixSeconds now) {
    CivilTime civil;
    // Digit fields of `YYYY-MM-DDTHH:MM:SS` and the separator before each but the first.
    struct Field {
        int* target;
        std::size_t at;
        std::size_t length;
        char separator_before;
    };
    const Field fields[] = {{&civil.year, 0, 4, 0},      {&civil.month, 5, 2, '-'},
                            {&civil.day, 8, 2, '-'},     {&civil.hour, 11, 2, 'T'},
                            {&civil.minute, 14, 2, ':'}, {&civil.second, 17, 2, ':'}};
    // 19 is the length up to and including the seconds. Shorter text must not reach the loop,
    // which indexes fixed positions.
    bool shaped = when.size() >= 19;
    for (const Field& field : fields) {
        if (!shaped) {
            break;
        }
        // The year has nothing before it, so 0 stands for no separator and position -1 is not
        // read.
        const char separator = field.at == 0 ? 0 : when[field.at - 1];
        const bool separator_ok = field.separator_before == 0 ||
                                  separator == field.separator_before ||
                                  (field.separator_before == 'T' && separator == 't');
        const std::optional<int> number = read_number(when, field.at, field.length);
        shaped = separator_ok && number.has_value();
        if (shaped) {
            *field.target = *number;
        }
    }
    if (!shaped) {
        return Failure{named(when) +
                       " is neither +N with a unit (s, m, h or d) nor a UTC time such as "
                       "2026-12-20T10:00:00Z"};
    }
    // Exactly one character may follow the seconds, so a fraction such as ".5Z" and an offset such
    // as "+00:00" are refused here.
    if (when.substr(19) != "Z" && when.substr(19) != "z") {
        return Failure{named(when) + " must be in UTC: whole seconds followed by Z"};
    }
    // Must precede the day check, because days_in_month uses the month as a table index.
    if (civil.month < 1 || civil.month > 12) {
        return not_real(when, "month " + two_digits(civil.month));
    }
    if (civil.day < 1 || civil.day > days_in_month(civil.year, civil.month)) {
        return not_real(when,
                        "day " + two_digits(civil.day) + " in " + std::string(when.substr(0, 7)));
    }
    if (civil.hour > 23) {
        return not_real(when, "hour " + two_digits(civil.hour));
    }
    if (civil.minute > 59) {
        return not_real(when, "minute " + two_digits(civil.minute));
    }
    // Second 60 is refused too, since leap seconds are not counted.
    if (civil.second > 59) {
        return not_real(when, "second " + two_digits(civil.second));
    }
    const UnixSeconds due = to_unix_seconds(civil);
    // A time equal to now is accepted. No upper check is needed, because a four-digit year cannot
    // pass latest_time.
    if (due < now) {
        return Failure{named(when) + " lies in the past"};
    }
    return due;
}

}  // namespace

int days_in_month(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && is_leap_year(year)) {
        return 29;
    }
    return days[month - 1];
}

UnixSeconds to_unix_seconds(const CivilTime& civil) {
    return days_from_civil(civil.year, civil.month, civil.day) * seconds_per_day +
           civil.hour * 3600 + civil.minute * 60 + civil.second;
}

CivilTime to_civil_time(UnixSeconds seconds) {
    std::int64_t days = seconds / seconds_per_day;
    std::int64_t second_of_day = seconds % seconds_per_day;
    // The remainder of a negative number is negative, so a day is borrowed: -1 becomes day -1 with
    // second 86399, which is 1969-12-31T23:59:59Z.
    if (second_of_day < 0) {
        second_of_day += seconds_per_day;
        --days;
    }
    // The inverse of `days_from_civil`.
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t day_of_era = z - era * 146097;
    // The corrections take out the leap days before dividing by 365. On the last day of an era,
    // 146096, they give 145999 / 365 = 399, where plain division would give 400.
    const std::int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::int64_t day_of_year =
        day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    // Inverts the month formula: day 30 gives 0, so March 31st, and day 31 gives 1, so April 1st.
    const std::int64_t shifted_month = (5 * day_of_year + 2) / 153;
    CivilTime civil;
    civil.day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
    civil.month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
    // January and February belong to the shifted year before, so the calendar year is one higher.
    civil.year = static_cast<int>(year_of_era + era * 400 + (civil.month <= 2 ? 1 : 0));
    civil.hour = static_cast<int>(second_of_day / 3600);
    civil.minute = static_cast<int>(second_of_day / 60 % 60);
    civil.second = static_cast<int>(second_of_day % 60);
    return civil;
}

std::string format_utc(UnixSeconds seconds) {
    const CivilTime civil = to_civil_time(seconds);
    std::string out;
    // The year is written as two pairs, 2026 as 20 and 26, which works only for years 0 to 9999.
    append_two_digits(out, civil.year / 100);
    append_two_digits(out, civil.year % 100);
    out += '-';
    append_two_digits(out, civil.month);
    out += '-';
    append_two_digits(out, civil.day);
    out += 'T';
    append_two_digits(out, civil.hour);
    out += ':';
    append_two_digits(out, civil.minute);
    out += ':';
    append_two_digits(out, civil.second);
    out += 'Z';
    return out;
}

// Empty text goes to the timestamp parser, whose length check refuses it.
Result<UnixSeconds> parse_due_time(std::string_view when, UnixSeconds now) {
    if (!when.empty() && when[0] == '+') {
        return parse_delay(when, now);
    }
    return parse_timestamp(when, now);
}

}  // namespace vorn
