// The case's record of its last tool run: a plain value, so that a failing case's evidence can
// be written by the scratch home without calling back into the launcher.

#include <utility>

#include "base/case_record.h"
#include "launcher/launch_description.h"
#include "launcher/tool_run.h"

namespace caserun {

PlatformResult<DrivenRun> noting_last_run(const LaunchDescription& description,
                                          PlatformResult<DrivenRun> driven) {
    CaseRecord* record = current_case_record();
    if (!driven || record == nullptr)
        return driven;
    const CapturedRun& run = driven->run;
    ToolRunRecord last;
    last.ending = ToolEnding{run.status, run.signal};
    // Only a case that may keep its evidence needs the rest; the outputs are the run's own
    // bytes, shared, never copied.
    if (evidence_directory()) {
        last.program = description.program;
        last.arguments = description.arguments;
        last.environment = description.environment.entries();
        last.standard_input = description.standard_input;
        last.stdout_bytes = run.stdout_bytes.shared();
        last.stderr_bytes = run.stderr_bytes.shared();
    }
    record->last_run = std::move(last);
    return driven;
}

}  // namespace caserun
