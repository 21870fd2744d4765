#include "launcher/run_captured.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

#include "base/case_abort.h"
#include "base/run_stop.h"
#include "base/tool_time_limit.h"
#include "launcher/captured_bytes.h"
#include "launcher/launch_description.h"
#include "launcher/process.h"
#include "launcher/tool_run.h"

namespace caserun {

namespace {

// Seconds in a short decimal form: "1", "1.5", "0.25", to the millisecond.
std::string short_seconds_text(std::chrono::nanoseconds span) {
    const long long milliseconds = std::max<long long>(1, (span.count() + 500000) / 1000000);
    std::string text = std::to_string(milliseconds / 1000);
    if (const long long fraction = milliseconds % 1000; fraction != 0) {
        std::string digits = std::to_string(1000 + fraction).substr(1);
        digits.erase(digits.find_last_not_of('0') + 1);
        text += "." + digits;
    }
    return text;
}

// The output so far is shown as the cases show a failed run's output.
FailureMessage time_limit_message(std::chrono::nanoseconds limit, const CapturedRun& run) {
    const std::string seconds = short_seconds_text(limit);
    return "the tool was ended after " + seconds + (seconds == "1" ? " second" : " seconds") +
           " (CASERUN_TOOL_TIMEOUT); stdout=" + shown_as_text(run.stdout_bytes) +
           " stderr=" + shown_as_text(run.stderr_bytes);
}

}  // namespace

bool succeeded(const CapturedRun& run) {
    return run.status == 0;
}

PlatformResult<CapturedRun> run_captured(const LaunchDescription& description) {
    // Once the run stops, no tool starts; the case aborts as for any start that failed.
    if (run_stop_requested())
        return err(PlatformError::fixed(ErrorKind::Interrupted, "the run is stopping"));
    const std::optional<std::chrono::nanoseconds> limit = tool_time_limit();
    PlatformResult<StartedTool> started = start_tool(description, limit.has_value());
    if (!started)
        return err(std::move(started).error());
    PlatformResult<DrivenRun> driven =
        with_evidence(description, drive_tool(started.value(), description.standard_input, limit));
    if (!driven)
        return err(std::move(driven).error());
    if (driven->ending == RunEnding::out_of_memory)
        fail("failed to capture the tool's output: memory allocation failed");
    if (driven->ending == RunEnding::timed_out)
        fail(time_limit_message(*limit, driven->run));
    return std::move(driven->run);
}

}  // namespace caserun
