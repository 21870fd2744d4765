/*
 * Returns the fixed duration if one is set at the time of the call, else the steady-clock time
 * since construction.
 */
#include "runner/stopwatch.h"

#include "runner/run_overrides.h"

namespace caserun {

std::chrono::nanoseconds Stopwatch::elapsed() const {
    if (const auto fixed = overrides::fixed_duration())
        return *fixed;
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                start_);
}

}  // namespace caserun
