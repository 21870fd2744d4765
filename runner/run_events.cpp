/*
 * Forwards run events through one shared helper, `to_each`, which takes the event as a callable
 * and applies it to one sink after another. `case_result` has its own loop because its argument is
 * passed by value and can be moved into the final receiver. An error returns at once, and sinks
 * that already had the event are not told of it.
 */
#include "runner/run_events.h"

#include <utility>

namespace caserun {
namespace {

// `step` is called before this returns, so the lambdas below can capture their arguments by
// reference.
template <class Step>
PlatformResult<void> to_each(RunEventSink& report, const std::vector<RunEventSink*>& listeners,
                             const Step& step) {
    if (PlatformResult<void> reported = step(report); !reported)
        return reported;
    for (RunEventSink* listener : listeners) {
        if (PlatformResult<void> heard = step(*listener); !heard)
            return heard;
    }
    return {};
}

}  // namespace

PlatformResult<void> RunEventFanOut::filtered_out(std::uint64_t count) {
    return to_each(report_, listeners_,
                   [&](RunEventSink& sink) { return sink.filtered_out(count); });
}

PlatformResult<void> RunEventFanOut::run_start(std::uint64_t count,
                                               std::optional<std::uint64_t> seed) {
    return to_each(report_, listeners_,
                   [&](RunEventSink& sink) { return sink.run_start(count, seed); });
}

PlatformResult<void> RunEventFanOut::case_start(const CaseDescriptor& descriptor) {
    return to_each(report_, listeners_,
                   [&](RunEventSink& sink) { return sink.case_start(descriptor); });
}

PlatformResult<void> RunEventFanOut::case_slow(const CaseDescriptor& descriptor) {
    return to_each(report_, listeners_,
                   [&](RunEventSink& sink) { return sink.case_slow(descriptor); });
}

PlatformResult<void> RunEventFanOut::case_result(CompletedCase completed) {
    // The report takes a copy while listeners follow; the last of them takes the original.
    if (listeners_.empty())
        return report_.case_result(std::move(completed));
    if (PlatformResult<void> reported = report_.case_result(completed); !reported)
        return reported;
    // Stops one short of the end: with three listeners, 0 and 1 get copies and 2 gets the moved
    // original below.
    for (std::size_t i = 0; i + 1 < listeners_.size(); ++i) {
        if (PlatformResult<void> heard = listeners_[i]->case_result(completed); !heard)
            return heard;
    }
    return listeners_.back()->case_result(std::move(completed));
}

}  // namespace caserun
