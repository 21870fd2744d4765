#pragma once
// Driving a started tool to its end: its input written, both outputs drained, the tool waited
// for. Each platform has its own way of doing it (`tool_run_<platform>.cpp`).

#include <optional>
#include <string>

#include "base/platform_error.h"
#include "launcher/process.h"
#include "launcher/run_captured.h"

namespace caserun {

/// How a driven run came to its end.
enum class RunEnding {
    /// Both outputs reached end of file and the tool was waited for.
    finished,
    /// Memory ran out while capturing: the tool was ended and reaped, the output dropped.
    out_of_memory,
};

/// A run driven to its end: how it ended and what it captured.
struct DrivenRun {
    RunEnding ending;
    CapturedRun run;
};

/// Writes `input` (if any) to the tool, drains both of its outputs to end of file and waits for
/// it; returns the driven run, or the platform error that prevented waiting for the tool.
/// Whatever way it returns, the tool has been waited for or is left to no one.
PlatformResult<DrivenRun> drive_tool(StartedTool& tool, const std::optional<std::string>& input);

}  // namespace caserun
