#include "launcher/run_captured.h"

#include "base/case_abort.h"
#include "base/run_stop.h"
#include "launcher/launch_description.h"
#include "launcher/process.h"
#include "launcher/tool_run.h"

namespace caserun {

bool succeeded(const CapturedRun& run) {
    return run.status == 0;
}

PlatformResult<CapturedRun> run_captured(const LaunchDescription& description) {
    // Once the run stops, no tool starts; the case aborts as for any start that failed.
    if (run_stop_requested())
        return err(PlatformError::fixed(ErrorKind::Interrupted, "the run is stopping"));
    PlatformResult<StartedTool> started = start_tool(description);
    if (!started)
        return err(std::move(started).error());
    PlatformResult<DrivenRun> driven = drive_tool(started.value(), description.standard_input);
    if (!driven)
        return err(std::move(driven).error());
    if (driven->ending == RunEnding::out_of_memory)
        fail("failed to capture the tool's output: memory allocation failed");
    return std::move(driven->run);
}

}  // namespace caserun
