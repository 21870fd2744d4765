#pragma once
// The one place that retries POSIX calls interrupted by a signal.

#include <cerrno>

namespace vorn {

/// Calls `call` until it ends other than with -1 and `EINTR`; returns its last result.
template <class Call>
auto retry_on_interrupt(Call call) {
    auto result = call();
    while (result == -1 && errno == EINTR) {
        result = call();
    }
    return result;
}

}  // namespace vorn
