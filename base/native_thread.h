#pragma once
// Threads with a name and a stack size, whose start failure is an error value.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "base/platform_error.h"

namespace caserun {

/// A started thread; must be joined (or detached) before it is destroyed.
class NativeThread {
  public:
    NativeThread() = default;
    NativeThread(NativeThread&&) noexcept;
    NativeThread& operator=(NativeThread&&) noexcept;
    ~NativeThread();

    bool joinable() const;
    /// Waits for the thread to end.
    void join();
    /// Lets the thread run on unowned.
    void detach();

    struct Handle;

  private:
    explicit NativeThread(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> handle_;
    friend PlatformResult<NativeThread> start_native_thread(std::function<void()>, std::size_t,
                                                            const std::string&);
};

/// Starts `body` on a new thread with the given stack size (0: the platform default) and name
/// (empty: unnamed). Fails with kind `WouldBlock` when the platform has too many threads.
PlatformResult<NativeThread> start_native_thread(std::function<void()> body, std::size_t stack_size,
                                                 const std::string& name);

/// The platform's numeric identifier of the calling thread (`gettid`, `GetCurrentThreadId`).
std::uint64_t current_thread_id();

}  // namespace caserun
