/*
 * Reads the runner's environment variables and turns their text into switches, a seed and time
 * limits. A variable without usable text counts as not set, which leaves the default in place. The
 * switches accept any text, while the seed and the time limits return a message for malformed text
 * and leave stopping the run to the caller. Each time limit is split at its comma, and both halves
 * are parsed and clamped to the nanosecond range.
 */
#include "runner/options/environment_settings.h"

#include <chrono>
#include <limits>

#include "base/environment.h"
#include "runner/decimal.h"

namespace caserun {

namespace {

// Converting to nanoseconds multiplies by 1,000,000, so the bound is checked before the conversion
// could overflow. With a 64-bit count the largest value converted exactly is 9,223,372,036,854 ms;
// anything above it becomes the maximum.
std::chrono::nanoseconds milliseconds_saturated(std::uint64_t milliseconds) {
    constexpr auto max_nanoseconds = std::numeric_limits<std::chrono::nanoseconds::rep>::max();
    constexpr std::uint64_t max_milliseconds =
        static_cast<std::uint64_t>(max_nanoseconds) / 1'000'000;
    if (milliseconds > max_milliseconds)
        return std::chrono::nanoseconds(max_nanoseconds);
    return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(milliseconds));
}

Result<std::chrono::nanoseconds, std::string> duration_part(std::string_view name,
                                                            std::string_view part) {
    Result<std::uint64_t, std::string> milliseconds = parse_decimal<std::uint64_t>(part);
    if (!milliseconds) {
        return err("Duration value in variable " + std::string(name) +
                   " is expected to be a number, but got " + std::string(part));
    }
    return milliseconds_saturated(*milliseconds);
}

}  // namespace

bool unstable_gate_open() {
    return env_is_present(unstable_variable) && get_env_text(unstable_variable).has_value();
}

bool switch_from_environment(std::string_view name) {
    const std::optional<std::string> value = get_env_text(name);
    // Only the exact text counts as off, so "false" and "00" switch on.
    return value.has_value() && *value != "0";
}

Result<std::optional<std::uint64_t>, std::string> shuffle_seed_from_environment() {
    const std::optional<std::string> value = get_env_text(shuffle_seed_variable);
    // An empty optional inside a successful result, which callers can tell apart from the error
    // for malformed text.
    if (!value)
        return std::optional<std::uint64_t>();
    Result<std::uint64_t, std::string> seed = parse_decimal<std::uint64_t>(*value);
    if (!seed) {
        return err(std::string(shuffle_seed_variable) + " is `" + *value +
                   "`, should be a number.");
    }
    return std::optional<std::uint64_t>(*seed);
}

Result<TimeThreshold, std::string> parse_time_threshold(std::string_view name,
                                                        std::string_view value) {
    const std::size_t comma = value.find(',');
    if (comma == std::string_view::npos) {
        return err("Duration variable " + std::string(name) +
                   " expected to have 2 numbers separated by comma, but got " + std::string(value));
    }
    Result<std::chrono::nanoseconds, std::string> warn =
        duration_part(name, value.substr(0, comma));
    if (!warn)
        return err(warn.error());
    // Takes everything after the first comma, so `1,2,3` passes `2,3` on as the critical part.
    Result<std::chrono::nanoseconds, std::string> critical =
        duration_part(name, value.substr(comma + 1));
    if (!critical)
        return err(critical.error());
    // Equal times are allowed: `500,500` passes and `2000,500` is refused. The clamped values are
    // compared, so two oversized times count as equal.
    if (*warn > *critical) {
        return err(
            std::string("Test execution warn time should be less or equal to the critical time"));
    }
    return TimeThreshold{*warn, *critical};
}

Result<TimeLimits, std::string> time_limits_from_environment(bool ensure_time) {
    TimeLimits limits;
    limits.ensure_time = ensure_time;
    const struct {
        std::string_view name;
        // Refers into `limits`, so the assignment in the loop below writes straight to the result,
        // even though `kind` is const.
        TimeThreshold& threshold;
    } kinds[] = {{unit_time_variable, limits.unit},
                 {integration_time_variable, limits.integration},
                 {doctest_time_variable, limits.doctest}};
    for (const auto& kind : kinds) {
        const std::optional<std::string> value = get_env_text(kind.name);
        if (!value)
            continue;
        Result<TimeThreshold, std::string> threshold = parse_time_threshold(kind.name, *value);
        if (!threshold)
            return err(threshold.error());
        kind.threshold = *threshold;
    }
    return limits;
}

}  // namespace caserun
