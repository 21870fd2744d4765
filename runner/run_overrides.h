#pragma once
// Overrides of the runner's timing- and platform-dependent behaviour that only test programs
// set, so that its output can be made deterministic. A program sets them before
// `platform_start`.

#include <chrono>
#include <cstdint>
#include <optional>

namespace caserun::overrides {

/// How long a case runs in the parallel loop before `case_slow` names it (default 60 s).
void set_slow_case_threshold(std::chrono::nanoseconds threshold);
std::chrono::nanoseconds slow_case_threshold();

/// When set, every execution time and the run's elapsed time measure exactly `duration`.
void set_fixed_duration(std::optional<std::chrono::nanoseconds> duration);
std::optional<std::chrono::nanoseconds> fixed_duration();

/// When set, every case thread start is refused as if the platform had too many threads.
void set_refuse_case_threads(bool refuse);
bool refuse_case_threads();

/// When set, an interrupt is taken but its stop never begins, so that a test can show that a
/// second interrupt ends the process at once, with the cases and their tools still running.
void set_hold_interrupts(bool hold);
bool hold_interrupts();

/// When set, abort reports show this number instead of the platform's thread identifier.
void set_reported_thread_id(std::optional<std::uint64_t> id);
std::optional<std::uint64_t> reported_thread_id();

}  // namespace caserun::overrides
