#pragma once
// What the soak tests ask of their platform: the process's thread count and how many runs a
// soak makes (fewer under Wine, where a process start costs tens of milliseconds).

#include <cstddef>

namespace caserun::testing {

/// The number of threads the test process has.
std::size_t process_thread_count();

/// Runs made one after another.
int sequential_soak_runs();
/// Runs made from `concurrent_soak_threads()` threads at once, in total.
int concurrent_soak_runs();
int concurrent_soak_threads();
/// Whether the descriptor or handle count is held exactly after runs made at once.
bool concurrent_handle_count_is_exact();

}  // namespace caserun::testing
