#pragma once
// The two habits every POSIX call of ours follows: a call that a signal interrupts is made
// again, and no descriptor reaches a child process unless it is handed over on purpose.

#include <cerrno>

#include "base/platform_error.h"

namespace caserun::posix {

/// Calls `call` until it does not fail with `EINTR`; returns its last result. `call` returns
/// -1 (and sets `errno`) on failure, as system calls do.
template <class Call>
auto retry_on_eintr(Call&& call) -> decltype(call()) {
    for (;;) {
        auto result = call();
        if (result != -1 || errno != EINTR)
            return result;
    }
}

/// Closes `fd`, ignoring `EINTR`: on Linux the descriptor is gone even then, and a second
/// close could hit a descriptor another thread has just opened.
void close_descriptor(int fd);

/// `fd` as a close-on-exec descriptor numbered `lowest` or more: `fd` itself when it already
/// is one (close-on-exec is set on it if missing), else a duplicate, and `fd` is closed. On
/// failure `fd` stays open and is still the caller's.
PlatformResult<int> cloexec_descriptor_at_least(int fd, int lowest);

}  // namespace caserun::posix
