#pragma once
// Running a tool to its end with its standard streams captured.

#include "base/platform_error.h"
#include "launcher/captured_run.h"

namespace caserun {

struct LaunchDescription;

/// True exactly when the tool's exit code is 0.
bool succeeded(const CapturedRun& run);

/// Starts the tool with three fresh pipes, feeds its input, drains both outputs, waits for it
/// and returns the captured run, or the platform error that prevented starting or waiting.
/// Once the run's stop is asked for, no tool starts (an Interrupted error) and a running tool
/// is ended (the run then reports it as killed).
/// Aborts the calling case when memory runs out while capturing (after ending the tool), and on
/// Windows when a reader or writer thread cannot be started.
PlatformResult<CapturedRun> run_captured(const LaunchDescription& description);

}  // namespace caserun
