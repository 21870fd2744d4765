/*
 * Converts between civil UTC dates and seconds since 1970 with integer arithmetic alone, and
 * prints such a count as text like 1970-01-01T00:00:00Z. Both directions split days into the same
 * March-based eras of 146097 days, so their constants must stay in step. Formatting first breaks
 * the count into civil fields, then writes them digit by digit.
 */
#include "vorn/utc_time.h"

namespace vorn {

namespace {

constexpr std::int64_t seconds_per_day = 86400;

bool is_leap_year(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Days since 1970-01-01 of a civil date, counting in 400-year eras that start on March 1st
// so that the leap day falls at the end of each counted year.
std::int64_t days_from_civil(int year, int month, int day) {
    // January and February belong to the previous counted year: 1970-01-01 gives y 1969, era 4,
    // year_of_era 369, day_of_year 306 and day_of_era 135080, and 4 * 146097 + 135080 - 719468 is
    // 0.
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t year_of_era = y - era * 400;
    const std::int64_t shifted_month = month > 2 ? month - 3 : month + 9;
    // The division yields the days before each month from March on: 0, 31, 61, 92.
    const std::int64_t day_of_year = (153 * shifted_month + 2) / 5 + day - 1;
    const std::int64_t day_of_era =
        year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

// Needs a value from 0 to 99 to give two decimal digits.
void append_two_digits(std::string& out, int value) {
    out += static_cast<char>('0' + value / 10);
    out += static_cast<char>('0' + value % 10);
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
    // Division truncates toward zero, so times before 1970 move to the day below: -1 becomes day
    // -1, second 86399, which is 1969-12-31T23:59:59.
    if (second_of_day < 0) {
        second_of_day += seconds_per_day;
        --days;
    }
    // The inverse of `days_from_civil`.
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t day_of_era = z - era * 146097;
    // Takes out the leap days before dividing; the last term keeps day 146096, the era's final
    // leap day, in year 399.
    const std::int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::int64_t day_of_year =
        day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const std::int64_t shifted_month = (5 * day_of_year + 2) / 153;
    CivilTime civil;
    civil.day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
    civil.month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
    civil.year = static_cast<int>(year_of_era + era * 400 + (civil.month <= 2 ? 1 : 0));
    civil.hour = static_cast<int>(second_of_day / 3600);
    civil.minute = static_cast<int>(second_of_day / 60 % 60);
    civil.second = static_cast<int>(second_of_day % 60);
    return civil;
}

std::string format_utc(UnixSeconds seconds) {
    const CivilTime civil = to_civil_time(seconds);
    std::string out;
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

}  // namespace vorn
