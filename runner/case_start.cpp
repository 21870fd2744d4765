#include "runner/case_start.h"

#include <string>

#include "base/case_record.h"
#include "base/kept_stack.h"
#include "base/run_stop.h"
#include "runner/abort_catching.h"
#include "runner/abort_report.h"
#include "runner/child_thread.h"
#include "runner/output_capture.h"
#include "runner/run_overrides.h"
#include "runner/running_cases.h"
#include "runner/stopwatch.h"
#include "runner/thread_name.h"
#include "runner/thread_stack.h"

namespace caserun {
namespace {

// Everything the case thread needs, copied, so that the thread never reads the run loop's
// data: under fail-fast the loop may be gone while the thread still runs. The descriptor's
// texts are the test table's constant data.
struct CaseRun {
    std::size_t number;
    const CaseDescriptor* identity;
    CaseDescriptor descriptor;
    bool capture;
    std::optional<TimeLimits> time_limits;
    std::shared_ptr<ResultChannel> channel;
};

// Steps of one case on the calling thread; true when a thread of the case aborted without a
// join seeing it, which makes the thread end by aborting after the result went out.
bool run_case_here(const CaseRun& run) {
    std::shared_ptr<CaptureBuffer> capture =
        run.capture ? std::make_shared<CaptureBuffer>() : nullptr;
    std::shared_ptr<CaptureBuffer> outer_capture = exchange_current_capture(capture);
    auto group = std::make_shared<CaseThreadGroup>();
    std::shared_ptr<CaseThreadGroup> outer_group = exchange_current_thread_group(group);

    std::optional<Stopwatch> stopwatch;
    if (run.time_limits)
        stopwatch.emplace();
    // The record names the case for the evidence a failing home leaves.
    begin_case_record(std::string(run.descriptor.name));
    const bool returned = run_catching_aborts(run.descriptor.body);
    const std::unique_ptr<CaseRecord> record = end_case_record();
    // The body is over and its scratch home gone; what remains is only the message.
    leave_running_case();
    std::optional<std::chrono::nanoseconds> exec_time;
    if (stopwatch)
        exec_time = stopwatch->elapsed();

    exchange_current_capture(std::move(outer_capture));
    exchange_current_thread_group(std::move(outer_group));
    CompletedCase completed{run.identity,
                            classify_result(run.descriptor, !returned, run.time_limits, exec_time),
                            exec_time, capture ? capture->take() : std::string(),
                            record ? std::move(record->tools) : std::vector<std::string>()};
    if (record && record->last_run)
        completed.last_tool_ending = record->last_run->ending;
    run.channel->send(CaseMessage{run.number, std::move(completed)});
    return group->unobserved_abort.load();
}

}  // namespace

bool RunningCase::join() {
    thread_.join();
    return aborted_after_send_->load();
}

CaseResult classify_result(const CaseDescriptor& descriptor, bool aborted,
                           const std::optional<TimeLimits>& time_limits,
                           std::optional<std::chrono::nanoseconds> exec_time) {
    if (aborted)
        return CaseResult{CaseResult::Kind::failed, {}};
    if (time_limits && time_limits->ensure_time && exec_time &&
        *exec_time >= time_limits->for_kind(descriptor.case_kind).critical) {
        return CaseResult{CaseResult::Kind::failed_time_limit, {}};
    }
    return CaseResult{CaseResult::Kind::ok, {}};
}

void apply_join_outcome(CaseResult& result, bool aborted_after_send) {
    if (aborted_after_send && result.kind == CaseResult::Kind::ok) {
        result = {CaseResult::Kind::failed_with_message, "panicked after reporting success"};
    }
}

std::optional<RunningCase> start_case(const RunConfig& config, bool force_ignore,
                                      std::size_t number, const CaseDescriptor& descriptor,
                                      std::shared_ptr<ResultChannel> sender) {
    if (force_ignore || descriptor.ignore) {
        sender->send(CaseMessage{
            number, CompletedCase{&descriptor, {CaseResult::Kind::ignored, {}}, {}, {}, {}}});
        return std::nullopt;
    }
    if (!enter_running_case())
        return std::nullopt;
    CaseRun run{number,           &descriptor, descriptor, !config.no_capture, config.time_limits,
                std::move(sender)};
    std::string name(descriptor.name);
    if (!overrides::refuse_case_threads()) {
        auto aborted_after_send = std::make_shared<std::atomic<bool>>(false);
        PlatformResult<NativeThread> thread = start_native_thread_on_kept_stack(
            [run, name, aborted_after_send] {
                set_current_thread_name(name);
                aborted_after_send->store(run_case_here(run));
                set_current_thread_name({});
            },
            case_thread_stack_size(), name);
        if (thread)
            return RunningCase(std::move(thread).value(), std::move(aborted_after_send));
        if (thread.error().kind() != ErrorKind::WouldBlock) {
            // The runner ends here; the cases still running end first.
            leave_running_case();
            request_run_stop();
            wait_for_running_cases();
            fatal_runner_abort("failed to spawn thread to run test: " +
                               thread.error().display_text());
        }
    }
    // Too many threads: the case runs here, and its reports name this thread.
    (void)run_case_here(run);
    return std::nullopt;
}

}  // namespace caserun
