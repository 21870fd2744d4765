#pragma once
// Ending the process from inside the runner.

namespace caserun {

/// Ends the process at once with `status`. Threads of cases that are still running (after
/// `--fail-fast`) keep the objects they use: no destructor of static objects runs.
[[noreturn]] void exit_process(int status);

/// Ends the process with the platform's status for an abnormal end, writing nothing.
[[noreturn]] void exit_process_abnormally();

}  // namespace caserun
