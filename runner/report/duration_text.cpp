#include "runner/report/duration_text.h"

#include <charconv>
#include <cstdint>

namespace caserun {

std::string fixed_seconds_text(std::chrono::nanoseconds duration, int decimals) {
    if (decimals < 0)
        decimals = 0;
    if (decimals > 9)
        decimals = 9;
    std::uint64_t unit_ns = 1;
    for (int i = decimals; i < 9; ++i)
        unit_ns *= 10;
    std::uint64_t units_per_second = 1;
    for (int i = 0; i < decimals; ++i)
        units_per_second *= 10;

    // Cut, not rounded: a shown time never exceeds the measured one, so with thresholds in
    // whole milliseconds a time shown in yellow never reads as the critical time or above,
    // and one that failed its limit never reads as below it.
    const auto count = duration.count();
    const std::uint64_t ns = count < 0 ? 0 : static_cast<std::uint64_t>(count);
    const std::uint64_t units = ns / unit_ns;
    const std::uint64_t whole = units / units_per_second;
    const std::uint64_t fraction = units % units_per_second;

    char buffer[32];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, whole).ptr;
    std::string text(buffer, end);
    if (decimals > 0) {
        end = std::to_chars(buffer, buffer + sizeof buffer, fraction).ptr;
        const std::string digits(buffer, end);
        text += '.';
        text.append(static_cast<std::size_t>(decimals) - digits.size(), '0');
        text += digits;
    }
    text += 's';
    return text;
}

}  // namespace caserun
