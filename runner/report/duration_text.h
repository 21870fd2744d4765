#pragma once
// Durations as the console report and the log file show them.

#include <chrono>
#include <string>

namespace caserun {

/// `duration` in seconds with exactly `decimals` decimals (0 to 9), cut after the last shown
/// digit, followed by "s": 534 ms and 539 ms with 2 decimals are both "0.53s", 12 ms with 3
/// decimals "0.012s". A negative duration shows as zero.
std::string fixed_seconds_text(std::chrono::nanoseconds duration, int decimals);

}  // namespace caserun
