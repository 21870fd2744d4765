#pragma once
// Decimal numbers as the command line and the environment settings accept them: ASCII digits,
// optionally one leading "+", at least one digit, no larger than the target type; and seconds
// with an optional fraction, as the engine's time-out variables give them.

#include <charconv>
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/result.h"

namespace caserun {

/// Why a text is not a decimal number, in the words the error messages use.
inline constexpr std::string_view empty_number_reason = "cannot parse integer from empty string";
inline constexpr std::string_view invalid_digit_reason = "invalid digit found in string";
inline constexpr std::string_view too_large_reason = "number too large to fit in target type";

/// `text` as an unsigned number of type `T`, or the reason it is not one.
template <class T>
Result<T, std::string> parse_decimal(std::string_view text) {
    static_assert(std::is_unsigned_v<T>);
    if (text.empty())
        return err(std::string(empty_number_reason));
    std::string_view digits = text;
    if (digits.front() == '+') {
        digits.remove_prefix(1);
        if (digits.empty())
            return err(std::string(invalid_digit_reason));
    }
    T value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return err(std::string(invalid_digit_reason));
    }
    for (const char c : digits) {
        const T digit = static_cast<T>(c - '0');
        if (value > (std::numeric_limits<T>::max() - digit) / 10) {
            return err(std::string(too_large_reason));
        }
        value = static_cast<T>(value * 10 + digit);
    }
    return value;
}

/// Seconds as "12", "0.5" or "1.25" (digits, at most one point, at least one digit) in
/// nanoseconds; digits past the ninth decimal are dropped and huge values saturate.
std::optional<std::chrono::nanoseconds> parse_seconds(std::string_view text);

}  // namespace caserun
