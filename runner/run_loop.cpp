#include "runner/run_loop.h"

#include <cassert>
#include <chrono>
#include <deque>
#include <memory>
#include <unordered_map>

#include "base/result.h"
#include "base/run_stop.h"
#include "runner/case_start.h"
#include "runner/run_overrides.h"
#include "runner/shuffle.h"

namespace caserun {
namespace {

using Clock = std::chrono::steady_clock;

// The descriptor points into `selected`, which must keep its size and order while cases run. The
// number is what tells whether the case is still running when the deadline passes.
struct SlowCaseEntry {
    std::size_t number;
    const CaseDescriptor* descriptor;
    Clock::time_point deadline;
};

bool stops_run(const RunConfig& config, const CaseResult& result) {
    return config.fail_fast && result.counts_as_failed();
}

// Closes the channel when the loop ends, so that cases still running after fail-fast (or after
// a report error or an interrupt) send into nothing.
struct ChannelCloser {
    std::shared_ptr<ResultChannel> channel;
    ~ChannelCloser() { channel->close(); }
};

// Wakes the loop's wait for a result when the run's stop is asked for, from whatever thread.
RunStopWatch interrupt_on_stop(const std::shared_ptr<ResultChannel>& channel) {
    // The callback holds its own share of the channel, so the channel exists for as long as the
    // callback can be called.
    return watch_run_stop([channel] { channel->interrupt(); });
}

PlatformResult<void> run_serial(const RunConfig& config, std::vector<CaseDescriptor>& selected,
                                RunEventSink& sink, std::size_t& reported) {
    auto channel = std::make_shared<ResultChannel>();
    const ChannelCloser closer{channel};
    const RunStopWatch stop_watch = interrupt_on_stop(channel);
    for (std::size_t number = 0; number < selected.size(); ++number) {
        if (run_stop_requested())
            break;
        CASERUN_TRY(sink.case_start(selected[number]));
        std::optional<RunningCase> running =
            start_case(config, !config.run_cases, number, selected[number], channel);
        // A case thread sends before it ends, so once it is joined its message is there (or
        // none comes): the loop waits once per case, not for the message and then the end.
        const bool aborted_after_send = running && running->join();
        std::optional<CaseMessage> message = channel->try_receive();
        // After a stop the case's result means nothing: it was cut short.
        if (!message || run_stop_requested())
            break;
        apply_join_outcome(message->completed.result, aborted_after_send);
        const bool stop = stops_run(config, message->completed.result);
        CASERUN_TRY(sink.case_result(std::move(message->completed)));
        ++reported;
        if (stop)
            break;
    }
    return {};
}

class ParallelRun {
  public:
    ParallelRun(const RunConfig& config, std::vector<CaseDescriptor>& selected, std::size_t workers,
                RunEventSink& sink)
        : config_(config), selected_(selected), workers_(workers), sink_(sink) {}

    // However the loop ends, no case thread outlives it: after fail-fast, a report error or an
    // interrupt, the run's stop ends the running tools and each case removes its home.
    PlatformResult<void> run(std::size_t& reported) {
        PlatformResult<void> ran = run_cases(reported);
        if (!running_.empty()) {
            // The stop is asked for before the joins, which would otherwise wait for each case to
            // run to its own end. It also sets the stop flag after a fail-fast or a report error,
            // so the flag alone does not prove an interrupt.
            request_run_stop();
            for (auto& [number, running] : running_) {
                if (running)
                    (void)running->join();
            }
            running_.clear();
        }
        return ran;
    }

  private:
    PlatformResult<void> run_cases(std::size_t& reported) {
        const ChannelCloser closer{channel_};
        const RunStopWatch stop_watch = interrupt_on_stop(channel_);
        std::size_t next = 0;
        // With two workers and three cases, 0 and 1 start; when 1 finishes, 2 takes its place, and
        // the loop goes on until the map is empty.
        while (next < selected_.size() || !running_.empty()) {
            while (running_.size() < workers_ && next < selected_.size()) {
                if (run_stop_requested())
                    return {};
                CASERUN_TRY(start(next++));
            }
            // An error means that the sink refused a slow notice; an empty value means that the
            // run was stopped.
            PlatformResult<std::optional<CaseMessage>> message = wait_for_result();
            if (!message)
                return err(std::move(message).error());
            if (!message.value() || run_stop_requested())
                return {};
            CaseMessage received = std::move(*message.value());
            // Results arrive in any order, so the case is found by the number it was started with.
            auto entry = running_.find(received.number);
            assert(entry != running_.end());
            if (entry->second) {
                apply_join_outcome(received.completed.result, entry->second->join());
            }
            // Frees the slot for the next case. Erasing before the sink is called leaves only
            // unreported cases for `run` to join if the sink fails.
            running_.erase(entry);
            const bool stop = stops_run(config_, received.completed.result);
            CASERUN_TRY(sink_.case_result(std::move(received.completed)));
            ++reported;
            if (stop)
                break;
        }
        return {};
    }

    PlatformResult<void> start(std::size_t number) {
        const CaseDescriptor& descriptor = selected_[number];
        const Clock::time_point deadline = Clock::now() + overrides::slow_case_threshold();
        CASERUN_TRY(sink_.case_start(descriptor));
        running_.emplace(number,
                         start_case(config_, !config_.run_cases, number, descriptor, channel_));
        slow_queue_.push_back(SlowCaseEntry{number, &descriptor, deadline});
        return {};
    }

    // Cases start in order and share one threshold, so the queue is ordered by deadline; the
    // entries of finished cases are dropped as they reach the head. Nothing: the run's stop
    // was asked for.
    PlatformResult<std::optional<CaseMessage>> wait_for_result() {
        for (;;) {
            if (run_stop_requested())
                return std::optional<CaseMessage>();
            if (slow_queue_.empty())
                return channel_->receive_unless_interrupted();
            // Waits no longer than the earliest deadline, so a slow case is noticed even when no
            // case finishes.
            std::optional<CaseMessage> message =
                channel_->receive_until(slow_queue_.front().deadline);
            const Clock::time_point now = Clock::now();
            // A message already received is held while due entries are handled, so a case that
            // finishes late is reported slow before its result. With deadlines at 10 s and 11 s,
            // waking at 10.5 s takes only the first.
            while (!slow_queue_.empty() && slow_queue_.front().deadline <= now) {
                const SlowCaseEntry entry = slow_queue_.front();
                // Each entry is removed before its notice is written, so a case is called slow at
                // most once.
                slow_queue_.pop_front();
                if (running_.count(entry.number) != 0) {
                    PlatformResult<void> written = sink_.case_slow(*entry.descriptor);
                    if (!written)
                        return err(std::move(written).error());
                }
            }
            if (message)
                return message;
        }
    }

    const RunConfig& config_;
    std::vector<CaseDescriptor>& selected_;
    std::size_t workers_;
    RunEventSink& sink_;
    std::shared_ptr<ResultChannel> channel_ = std::make_shared<ResultChannel>();
    // Keyed by case number. An empty value is a case with nothing to join; it holds its slot until
    // its message is taken.
    std::unordered_map<std::size_t, std::optional<RunningCase>> running_;
    std::deque<SlowCaseEntry> slow_queue_;
};

}  // namespace

PlatformResult<void> run_selected_cases(const RunConfig& config,
                                        std::vector<CaseDescriptor>& selected,
                                        std::size_t registered, std::size_t workers,
                                        RunEventSink& sink) {
    // `registered` must be at least the selected count, or the unsigned difference wraps. Ten
    // registered and seven selected report three.
    CASERUN_TRY(sink.filtered_out(registered - selected.size()));
    // Read once, because without a set seed it comes from the clock: the seed reported and the
    // seed used must be the same.
    const std::optional<std::uint64_t> seed = run_shuffle_seed(config);
    CASERUN_TRY(sink.run_start(selected.size(), seed));
    if (seed)
        shuffle_cases(*seed, selected);

    std::size_t reported = 0;
    // Zero workers also go here; the parallel loop would start nothing and wait for a result that
    // cannot come.
    if (workers <= 1) {
        CASERUN_TRY(run_serial(config, selected, sink, reported));
    } else {
        CASERUN_TRY(ParallelRun(config, selected, workers, sink).run(reported));
    }
    // Only fail-fast or a stop may leave selected cases without a reported result.
    assert(config.fail_fast || run_stop_requested() || reported == selected.size());
    (void)reported;
    return {};
}

}  // namespace caserun
