#pragma once
// The case bodies in progress, counted so that the end of a stopped run can wait for each of
// them to clean up (its scratch home removed) before the process ends.

namespace caserun {

/// Counts one more case body as running and returns true, unless the run's stop was asked for
/// (`request_run_stop`): then counts nothing and returns false. Once the stop is asked for, no
/// body starts that `wait_for_running_cases` would miss.
[[nodiscard]] bool enter_running_case();

/// The body counted by `enter_running_case` has ended.
void leave_running_case();

/// Waits until no counted case body runs.
void wait_for_running_cases();

}  // namespace caserun
