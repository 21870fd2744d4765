/*
 * Times cases by descriptor address: a start stores a stopwatch, and the matching result reads it,
 * drops it and passes the finished record to the JUnit file.
 */
#include "runner/report/junit_recorder.h"

#include <utility>

namespace caserun {

PlatformResult<void> JunitRecorder::case_start(const CaseDescriptor& descriptor) {
    started_.insert_or_assign(&descriptor, Stopwatch());
    return {};
}

PlatformResult<void> JunitRecorder::case_result(CompletedCase completed) {
    JunitFileCase recorded{
        completed.descriptor,        std::move(completed.result), {},
        std::move(completed.output), std::move(completed.tools),  completed.last_tool_ending};
    if (auto started = started_.find(completed.descriptor); started != started_.end()) {
        // An ignored case keeps an empty time, yet its stopwatch is still erased below.
        if (recorded.result.kind != CaseResult::Kind::ignored)
            recorded.time = started->second.elapsed();
        started_.erase(started);
    }
    file_.add(std::move(recorded));
    return {};
}

}  // namespace caserun
