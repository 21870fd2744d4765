#pragma once
// The runner settings that come from environment variables while the command line is parsed.
// A malformed value is not a command-line error: it stops the run (see `fatal_runner_abort`),
// so the readers return the message to stop with.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "runner/run_config.h"

namespace caserun {

/// The variables: the experimental gate, no-capture, shuffle, shuffle seed and the time limits
/// of the three kinds of case.
inline constexpr std::string_view unstable_variable = "CASERUN_UNSTABLE";
inline constexpr std::string_view no_capture_variable = "CASERUN_NO_CAPTURE";
inline constexpr std::string_view shuffle_variable = "CASERUN_SHUFFLE";
inline constexpr std::string_view shuffle_seed_variable = "CASERUN_SHUFFLE_SEED";
inline constexpr std::string_view unit_time_variable = "CASERUN_UNIT_TIME";
inline constexpr std::string_view integration_time_variable = "CASERUN_INTEGRATION_TIME";
inline constexpr std::string_view doctest_time_variable = "CASERUN_DOCTEST_TIME";

/// Whether `-Z` may be used: the gate variable is present with a value that is text (any,
/// the empty one included).
bool unstable_gate_open();

/// A yes-unless-"0" switch: true when `name` holds text other than exactly "0"; false when it
/// holds "0", is absent or is not valid text. Serves the no-capture and shuffle variables.
bool switch_from_environment(std::string_view name);

/// The shuffle seed variable: nothing when absent or not valid text, the seed when it is a
/// decimal number, else the message to stop the run with.
Result<std::optional<std::uint64_t>, std::string> shuffle_seed_from_environment();

/// One time-limit value "WARN,CRITICAL" (milliseconds) of variable `name`, or the message to
/// stop the run with. Durations too long for the clock's range saturate at its maximum.
Result<TimeThreshold, std::string> parse_time_threshold(std::string_view name,
                                                        std::string_view value);

/// The time limits: the defaults, overridden by each time-limit variable that holds text; the
/// unit variable is read first, then integration, then doctest. The error is the message of
/// the first malformed one.
Result<TimeLimits, std::string> time_limits_from_environment(bool ensure_time);

}  // namespace caserun
