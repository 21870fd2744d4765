#include "launcher/run_captured.h"

#include "launcher/launch_description.h"
#include "launcher/process.h"
#include "launcher/tool_run.h"

namespace caserun {

bool succeeded(const CapturedRun& run) {
    return run.status == 0;
}

PlatformResult<CapturedRun> run_captured(const LaunchDescription& description) {
    PlatformResult<StartedTool> started = start_tool(description);
    if (!started)
        return err(std::move(started).error());
    return drive_tool(started.value(), description.standard_input);
}

}  // namespace caserun
