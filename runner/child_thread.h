#pragma once
// Threads that a case body starts. They share the case's output capture (while the run
// captures output), and an abort on one of them is reported in the case's output. An abort
// that no `join` observes (the handle was destroyed or detached) marks the case: once the case
// has sent its result, its thread counts as having aborted, and an `ok` result is reported as
// "panicked after reporting success".

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "base/native_thread.h"

namespace caserun {

/// Shared by a case thread and every thread started inside the case.
struct CaseThreadGroup {
    /// Set when a thread of the case aborted and no join saw it.
    std::atomic<bool> unobserved_abort{false};
};

/// Gives the calling thread `group` (null: none) and returns the one it had. A thread gives back
/// its group (passes null) before it ends.
std::shared_ptr<CaseThreadGroup> exchange_current_thread_group(
    std::shared_ptr<CaseThreadGroup> group);

/// A thread started by `start_thread`; joined when destroyed unless joined or detached before.
class ChildThread {
  public:
    ChildThread(ChildThread&&) noexcept = default;
    ChildThread& operator=(ChildThread&& other) noexcept;
    ~ChildThread();

    bool joinable() const { return thread_.joinable(); }
    /// Waits for the thread; true when its body returned, false when it aborted (its abort
    /// report is in the output).
    [[nodiscard]] bool join();
    /// Lets the thread run on unowned; an abort after this marks the case.
    void detach();

    /// What the thread and its handle share (defined in case_threads.cpp).
    struct State;

  private:
    ChildThread(NativeThread thread, std::shared_ptr<State> state);
    NativeThread thread_;
    std::shared_ptr<State> state_;
    friend ChildThread start_thread(std::function<void()> body);
};

/// Starts `body` on a new unnamed thread that inherits the calling thread's output capture and
/// case. Aborts the calling case when the platform refuses the thread.
ChildThread start_thread(std::function<void()> body);

}  // namespace caserun
