#include "vorn/due_time.h"

#include <optional>
#include <string>

#include "vorn/json_text.h"

namespace vorn {

namespace {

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
    const std::string_view rest = when.substr(1);
    std::size_t digits = 0;
    while (digits < rest.size() && is_digit(rest[digits])) {
        ++digits;
    }
    if (digits == 0) {
        return Failure{named(when) + " needs a decimal number after \"+\""};
    }
    const std::optional<std::int64_t> unit =
        rest.size() == digits + 1 ? unit_seconds(rest[digits]) : std::nullopt;
    if (!unit) {
        return Failure{named(when) + " must end in one unit: s, m, h or d"};
    }
    // Comparing against the largest count that still fits keeps every product far from overflow.
    const std::int64_t largest_count = now > latest_time ? -1 : (latest_time - now) / *unit;
    std::int64_t count = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        count = count * 10 + (rest[i] - '0');
        if (count > largest_count) {
            return too_late(when);
        }
    }
    return now + count * *unit;
}

// The decimal number in `text[at, at + length)`, or nothing when a character is not a digit.
std::optional<int> read_number(std::string_view text, std::size_t at, std::size_t length) {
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
    bool shaped = when.size() >= 19;
    for (const Field& field : fields) {
        if (!shaped) {
            break;
        }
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
    if (when.substr(19) != "Z" && when.substr(19) != "z") {
        return Failure{named(when) + " must be in UTC: whole seconds followed by Z"};
    }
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
    if (civil.second > 59) {
        return not_real(when, "second " + two_digits(civil.second));
    }
    const UnixSeconds due = to_unix_seconds(civil);
    if (due < now) {
        return Failure{named(when) + " lies in the past"};
    }
    return due;
}

}  // namespace

Result<UnixSeconds> parse_due_time(std::string_view when, UnixSeconds now) {
    if (!when.empty() && when[0] == '+') {
        return parse_delay(when, now);
    }
    return parse_timestamp(when, now);
}

}  // namespace vorn
