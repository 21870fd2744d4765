// The POSIX half of soak_platform.h; holds no tests.

#include <filesystem>
#include <iterator>

#include "selftest/support/soak_platform.h"

namespace caserun::testing {

std::size_t process_thread_count() {
    // Linux lists one directory per thread of the process there, and the iterator leaves out "."
    // and "..", so the number of entries is the thread count.
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/task"), {}));
}

int sequential_soak_runs() {
    return 2000;
}
int concurrent_soak_runs() {
    return 400;
}
int concurrent_soak_threads() {
    return 16;
}
bool concurrent_handle_count_is_exact() {
    return true;
}

}  // namespace caserun::testing
