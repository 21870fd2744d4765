#include "runner/decimal.h"

#include <algorithm>

namespace caserun {

std::optional<std::chrono::nanoseconds> parse_seconds(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    const auto digits_only = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (whole.empty() && fraction.empty())
        return std::nullopt;
    if (!digits_only(whole) || !digits_only(fraction))
        return std::nullopt;
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t per_second = 1'000'000'000;
    std::int64_t seconds = 0;
    for (const char c : whole) {
        // One second stays free for the fraction.
        if (seconds > (max / per_second - 1 - (c - '0')) / 10)
            return std::chrono::nanoseconds(max);
        seconds = seconds * 10 + (c - '0');
    }
    std::int64_t part = 0;
    std::int64_t scale = per_second;
    for (const char c : fraction) {
        if (scale == 1)
            break;
        scale /= 10;
        part += (c - '0') * scale;
    }
    return std::chrono::nanoseconds(seconds * per_second + part);
}

}  // namespace caserun
