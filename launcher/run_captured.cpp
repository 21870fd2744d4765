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

// Seconds in a short decimal form: "1", "1.5", "0.25", to the millisecond (at least one).
std::string short_seconds_text(std::chrono::nanoseconds span) {
    const long long count = span.count();
    const long long milliseconds =
        std::max<long long>(1, count / 1000000 + (count % 1000000 >= 500000 ? 1 : 0));
    std::string text = std::to_string(milliseconds / 1000);
    if (const long long fraction = milliseconds % 1000; fraction != 0) {
        std::string digits = std::to_string(1000 + fraction).substr(1);
        digits.erase(digits.find_last_not_of('0') + 1);
        text += "." + digits;
    }
    return text;
}

// Names the setting the bound came from; the output so far is shown as the cases show a
// failed run's output.
FailureMessage time_limit_message(RunEnding ending, std::chrono::nanoseconds limit,
                                  const CapturedRun& run) {
    const std::string seconds = short_seconds_text(limit);
    const std::string span = seconds + (seconds == "1" ? " second" : " seconds") + " (" +
                             std::string(tool_time_limit_source()) + ")";
    const std::string what =
        ending == RunEnding::output_held
            ? "the tool exited, but a process it started kept its output open past " + span
            : "the tool was ended after " + span;
    return what + "; stdout=" + shown_as_text(run.stdout_bytes) +
           " stderr=" + shown_as_text(run.stderr_bytes);
}

// Names the signal that stopped the tool, and what makes a tool get it.
FailureMessage stopped_message(int signal, const CapturedRun& run) {
    const std::string what =
        signal == 21 ? "the tool was stopped by SIGTTIN (it read from the terminal outside the "
                       "terminal's foreground) and was ended"
        : signal == 22
            ? "the tool was stopped by SIGTTOU (it wrote to the terminal, or set it, "
              "outside the terminal's foreground) and was ended"
            : "the tool was stopped by signal " + std::to_string(signal) + " and was ended";
    return what + "; stdout=" + shown_as_text(run.stdout_bytes) +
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
    // A tool leads a group of its own, so that a stop or the bound ends it with what it
    // started, unless the suite runs in its terminal's foreground (POSIX), which the tool
    // then shares, as commands from the shell do.
    PlatformResult<StartedTool> started = start_tool(description, true);
    if (!started)
        return err(std::move(started).error());
    PlatformResult<DrivenRun> driven = noting_last_run(
        description, drive_tool(started.value(), description.standard_input, limit));
    if (!driven)
        return err(std::move(driven).error());
    if (driven->ending == RunEnding::out_of_memory)
        fail("failed to capture the tool's output: memory allocation failed");
    if (driven->ending == RunEnding::timed_out || driven->ending == RunEnding::output_held)
        fail(time_limit_message(driven->ending, *limit, driven->run));
    if (driven->ending == RunEnding::stopped)
        fail(stopped_message(driven->stop_signal, driven->run));
    return std::move(driven->run);
}

}  // namespace caserun
