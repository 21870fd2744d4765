#pragma once
// Stopping an abort on the thread where it happened.

#include <functional>

namespace caserun {

/// Runs `body`. When it aborts (`fail`, or any other exception), the abort stops here: the
/// calling thread's abort report is written (to its capture, else to standard error) and the
/// answer is false. A body that returns gives true.
bool run_catching_aborts(const std::function<void()>& body);

}  // namespace caserun
