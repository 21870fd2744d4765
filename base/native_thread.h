#pragma once
// Threads with a name and a stack size, whose start failure is an error value.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/platform_error.h"

namespace caserun {

/// A started thread, or none. A thread still running when its owner is destroyed or assigned
/// over is detached, not waited for: it runs on unowned, and the process goes on.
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

    /// The platform's thread handle; complete only in the platform's file.
    struct Handle;
    /// Releases a `Handle` (never the thread it names); defined beside it.
    struct HandleDeleter {
        void operator()(Handle* handle) const noexcept;
    };
    using OwnedHandle = std::unique_ptr<Handle, HandleDeleter>;

  private:
    explicit NativeThread(OwnedHandle handle);
    OwnedHandle handle_;
    friend PlatformResult<NativeThread> start_native_thread(std::function<void()>, std::size_t,
                                                            const std::string&);
    // The POSIX starts (native_thread_posix.h) make threads on stacks of their own too.
    friend struct NativeThreadStarts;
};

/// The largest stack size a thread is started with: the user address space of x86-64 Windows
/// (and of Linux without five-level page tables). Larger sizes are refused as `WouldBlock`
/// without asking the system, whose handling of such sizes varies (some emulators end the
/// process).
inline constexpr std::size_t largest_thread_stack = std::size_t{1} << 47;

/// Starts `body` on a new thread with the given stack size (0: the platform default) and name
/// (empty: unnamed). Fails with kind `WouldBlock` when the platform has too many threads or
/// cannot give a stack of that size (any size, up to the largest `std::size_t`).
PlatformResult<NativeThread> start_native_thread(std::function<void()> body, std::size_t stack_size,
                                                 const std::string& name);

/// The platform's numeric identifier of the calling thread (`gettid`, `GetCurrentThreadId`).
std::uint64_t current_thread_id();

}  // namespace caserun
