#pragma once
// What the soak tests ask of their platform: the process's thread count and how many runs a
// soak makes (fewer under Wine, where a process start costs tens of milliseconds).

#include <chrono>
#include <cstddef>
#include <thread>

namespace caserun::testing {

/// The number of threads the test process has.
std::size_t process_thread_count();

/// The thread count once it has come down to `expected`, or the last count after a bound of
/// two seconds. The kernel may list a thread for a moment after it has been joined, so one
/// reading can be high; a thread that was really left running stays for the whole bound.
inline std::size_t settled_thread_count(std::size_t expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    std::size_t count = process_thread_count();
    while (count != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        count = process_thread_count();
    }
    return count;
}

/// Runs made one after another.
int sequential_soak_runs();
/// Runs made from `concurrent_soak_threads()` threads at once, in total.
int concurrent_soak_runs();
int concurrent_soak_threads();
/// Whether the descriptor or handle count is held exactly after runs made at once.
bool concurrent_handle_count_is_exact();

}  // namespace caserun::testing
