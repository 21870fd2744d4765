/*
 * Runs extra threads for a case body and carries an abort on one of them back to its handle or to
 * the case. `start_thread` gives the new thread's closure and the returned handle one shared
 * State; the closure's last step stores the outcome there under the mutex, and `join`, `detach` or
 * the destructor reads it. If a detached thread aborts, whichever of `detach` and the thread's end
 * comes second sees both flags and marks the group, so neither order loses the abort.
 */
#include "runner/child_thread.h"

#include "base/case_abort.h"
#include "runner/abort_catching.h"
#include "runner/output_capture.h"
#include "runner/thread_slot.h"
#include "runner/thread_stack.h"

namespace caserun {

struct ChildThread::State {
    // Null when the starting thread belongs to no group; an abort then has nowhere to be marked.
    std::shared_ptr<CaseThreadGroup> group;
    std::mutex mutex;
    bool aborted = false;
    bool detached = false;

    // Called with `mutex` held once the abort is known to be nobody's to observe.
    void mark_unobserved() {
        if (group)
            group->unobserved_abort.store(true);
    }
};

namespace {

thread_local std::shared_ptr<CaseThreadGroup>* thread_group = nullptr;

}  // namespace

std::shared_ptr<CaseThreadGroup> exchange_current_thread_group(
    std::shared_ptr<CaseThreadGroup> group) {
    return exchange_thread_slot(thread_group, std::move(group));
}

ChildThread::ChildThread(NativeThread thread, std::shared_ptr<State> state)
    : thread_(std::move(thread)), state_(std::move(state)) {}

ChildThread& ChildThread::operator=(ChildThread&& other) noexcept {
    if (this != &other) {
        if (joinable())
            (void)join();
        thread_ = std::move(other.thread_);
        state_ = std::move(other.state_);
    }
    return *this;
}

// Joining here rather than letting the thread run on keeps a case's threads inside the case;
// an abort seen only here is one that no join observed.
ChildThread::~ChildThread() {
    if (!joinable())
        return;
    thread_.join();
    const std::lock_guard<std::mutex> guard(state_->mutex);
    if (state_->aborted)
        state_->mark_unobserved();
}

bool ChildThread::join() {
    if (!joinable())
        return true;
    thread_.join();
    const std::lock_guard<std::mutex> guard(state_->mutex);
    return !state_->aborted;
}

void ChildThread::detach() {
    if (!joinable())
        return;
    thread_.detach();
    const std::lock_guard<std::mutex> guard(state_->mutex);
    state_->detached = true;
    if (state_->aborted)
        state_->mark_unobserved();
}

ChildThread start_thread(std::function<void()> body) {
    auto state = std::make_shared<ChildThread::State>();
    // Read here, on the starting thread: the slot is thread-local, so the new thread would find
    // its own empty one.
    state->group = read_thread_slot(thread_group);
    std::shared_ptr<CaptureBuffer> capture = capture_is_inherited() ? current_capture() : nullptr;
    auto run = [state, capture = std::move(capture), body = std::move(body)]() mutable {
        exchange_current_capture(std::move(capture));
        exchange_current_thread_group(state->group);
        const bool returned = run_catching_aborts(body);
        // Both slots are emptied before the thread ends, because `thread_group` is a plain pointer
        // and thread exit would release nothing through it.
        exchange_current_capture(nullptr);
        exchange_current_thread_group(nullptr);
        const std::lock_guard<std::mutex> guard(state->mutex);
        state->aborted = !returned;
        // Without a detach so far, marking is left to the handle, which may still join and observe
        // the abort.
        if (state->aborted && state->detached)
            state->mark_unobserved();
    };
    PlatformResult<NativeThread> thread =
        start_native_thread(std::move(run), case_thread_stack_size(), std::string());
    if (!thread)
        fail("failed to spawn thread: " + thread.error().display_text());
    return ChildThread(std::move(thread).value(), std::move(state));
}

}  // namespace caserun
