// The process tree on Windows: the suite puts itself into a job at start-up; the tools it
// starts are in it by inheritance, so no flag of their start changes. Nothing but the suite
// holds the job's handle: when the suite ends, however it ends, the system closes the handle
// and ends every process still in the job. A process a tool starts with
// `CREATE_BREAKAWAY_FROM_JOB` leaves the job, as it may outside the suite; what does not ask to
// leave stays in it.

#include "base/process_tree.h"
#include "base/win32_headers.h"

namespace caserun {

void keep_process_tree() {
    const HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr)
        return;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_BREAKAWAY_OK;
    // A suite already in a job that forbids nesting stays where it is.
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
        !AssignProcessToJobObject(job, GetCurrentProcess())) {
        CloseHandle(job);
    }
    // Else the handle stays open for the life of the process, on purpose.
}

void make_no_keeper() {}

bool tools_lead_own_groups() {
    return true;
}

ToolStart::ToolStart() = default;

ToolStart::~ToolStart() = default;

void ToolStart::started(std::intptr_t, bool) {}

void forget_tool(std::intptr_t) {}

PlatformResult<int> reap_tool(std::intptr_t) {
    return 0;
}

bool end_tool_and_descendants(std::intptr_t) {
    return false;
}

void end_process_tree() {}

}  // namespace caserun
