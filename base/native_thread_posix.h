#pragma once
// What the POSIX thread starts share: the handle, and a start with the caller's attributes.

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <string>

#include "base/native_thread.h"
#include "base/result.h"

namespace caserun {

struct NativeThread::Handle {
    pthread_t thread;
    /// Runs once the thread has been joined; never for a thread that was detached.
    std::function<void()> after_join;
};

struct NativeThreadStarts {
    /// Starts `body` on a thread named `name` (empty: unnamed) made with `attributes`, taking
    /// `body` only when the thread was made; otherwise the `pthread_create` error code, with
    /// `body` left to the caller and `after_join` dropped.
    static Result<NativeThread, int> start(std::function<void()>& body, const std::string& name,
                                           const pthread_attr_t& attributes,
                                           std::function<void()> after_join);
};

namespace posix {

/// `requested` raised to the platform's least stack size and rounded up to whole pages
/// (without overflow: a size within a page of the largest becomes the largest whole number of
/// pages, which no system can map either).
std::size_t usable_stack_size(std::size_t requested);

}  // namespace posix
}  // namespace caserun
