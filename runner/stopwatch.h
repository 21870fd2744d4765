#pragma once
// Measures execution and elapsed times on the monotonic clock (or reports the duration fixed
// by a run override).

#include <chrono>

namespace caserun {

/// Starts measuring when made.
class Stopwatch {
  public:
    Stopwatch() : start_(std::chrono::steady_clock::now()) {}
    /// The time since the stopwatch was made.
    std::chrono::nanoseconds elapsed() const;

  private:
    std::chrono::steady_clock::time_point start_;
};

}  // namespace caserun
