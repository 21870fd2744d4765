#pragma once
// Driving a started tool to its end: its input written, both outputs drained, the tool waited
// for. Each platform has its own way of doing it (`tool_run_<platform>.cpp`).

#include <optional>
#include <string>

#include "base/platform_error.h"
#include "launcher/process.h"
#include "launcher/run_captured.h"

namespace caserun {

/// Writes `input` (if any) to the tool, drains both of its outputs to end of file and waits for
/// it; returns the captured run, or the platform error that prevented waiting for the tool.
PlatformResult<CapturedRun> drive_tool(StartedTool& tool, const std::optional<std::string>& input);

}  // namespace caserun
