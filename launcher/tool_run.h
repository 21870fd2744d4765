#pragma once
// Driving a started tool to its end: its input written, both outputs drained, the tool waited
// for. Each platform has its own way of doing it (`tool_run_<platform>.cpp`).

#include <chrono>
#include <optional>
#include <string>

#include "base/platform_error.h"
#include "launcher/captured_run.h"
#include "launcher/process.h"

namespace caserun {

/// How a driven run came to its end.
enum class RunEnding {
    /// Both outputs reached end of file and the tool was waited for.
    finished,
    /// Memory ran out while capturing: the tool was ended and reaped, the output dropped.
    out_of_memory,
    /// The time limit passed: the tool was ended and reaped; the run holds what it wrote.
    timed_out,
    /// The tool exited by itself, but a process it started still held its outputs open when
    /// the time limit passed; that process was ended where the platform allows (POSIX: with
    /// the tool's group), and the run holds what was written.
    output_held,
    /// POSIX: the tool stayed stopped by a signal (as one reading from a terminal outside its
    /// foreground is by SIGTTIN); it was ended and reaped, and the run holds what it wrote.
    stopped,
};

/// A run driven to its end: how it ended and what it captured.
struct DrivenRun {
    RunEnding ending;
    CapturedRun run;
    /// For `stopped`: the signal that stopped the tool.
    int stop_signal = 0;
};

/// Writes `input` (if any) to the tool, drains both of its outputs to end of file and waits for
/// it; returns the driven run, or the platform error that prevented waiting for the tool.
/// With a `limit`, a tool still running when it has passed is ended (POSIX: its whole group).
PlatformResult<DrivenRun> drive_tool(StartedTool& tool, const std::optional<std::string>& input,
                                     std::optional<std::chrono::nanoseconds> limit);

/// `driven`, after noting its run in the case's record as the last one: how it ended, and
/// while an evidence folder is asked for, what it was started with and its outputs (shared
/// with the run). Defined in last_run_note.cpp.
PlatformResult<DrivenRun> noting_last_run(const LaunchDescription& description,
                                          PlatformResult<DrivenRun> driven);

}  // namespace caserun
