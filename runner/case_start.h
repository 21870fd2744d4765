#pragma once
// Starting one case: on a thread of its own named after the case, with a fresh output capture,
// classifying its end and sending the result to the run loop.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>

#include "base/native_thread.h"
#include "runner/case_descriptor.h"
#include "runner/case_result.h"
#include "runner/channel.h"
#include "runner/run_config.h"

namespace caserun {

/// What a case hands back, with the number that identifies the case for the rest of the run.
struct CaseMessage {
    std::size_t number = 0;
    CompletedCase completed;
};

/// Many case threads send on it; the run loop receives.
using ResultChannel = Channel<CaseMessage>;

/// The thread of a started case.
class RunningCase {
  public:
    /// `aborted_after_send` is set by the thread before it ends.
    RunningCase(NativeThread thread, std::shared_ptr<std::atomic<bool>> aborted_after_send)
        : thread_(std::move(thread)), aborted_after_send_(std::move(aborted_after_send)) {}

    /// Waits for the thread to end; true when it ended by aborting after it sent its result.
    bool join();

  private:
    NativeThread thread_;
    std::shared_ptr<std::atomic<bool>> aborted_after_send_;
};

/// `ok` for a body that returned, `failed` for one that aborted; an `ok` case that reached its
/// kind's critical time while `ensure_time` is on becomes `failed_time_limit`.
CaseResult classify_result(const CaseDescriptor& descriptor, bool aborted,
                           const std::optional<TimeLimits>& time_limits,
                           std::optional<std::chrono::nanoseconds> exec_time);

/// The joining rule: an `ok` result of a thread that aborted after sending it becomes
/// `failed_with_message` "panicked after reporting success".
void apply_join_outcome(CaseResult& result, bool aborted_after_send);

/// Starts case `number`. An ignored case (or every case when `force_ignore`) sends `ignored`
/// at once. When the platform refuses a thread with "would block", the case runs on the calling
/// thread. Returns the thread, or nothing when none was started. Once the run's stop was asked
/// for, a case that is not ignored starts no body and sends nothing. Any other refusal stops
/// the runner, after the cases still running have ended. `descriptor` must outlive the result's
/// use; the thread itself keeps copies.
std::optional<RunningCase> start_case(const RunConfig& config, bool force_ignore,
                                      std::size_t number, const CaseDescriptor& descriptor,
                                      std::shared_ptr<ResultChannel> sender);

}  // namespace caserun
