// Interrupts on Windows: the system calls the console control handler on a thread of its own,
// which may take the time the cases need to end (for a closing console, about five seconds).

#include <atomic>

#include "base/win32_headers.h"
#include "runner/interrupts.h"
#include "runner/report/report_file.h"
#include "runner/running_cases.h"

namespace caserun {
namespace {

constexpr UINT control_c_exit = 0xC000013A;  // STATUS_CONTROL_C_EXIT

std::atomic<bool> interrupted{false};

BOOL WINAPI on_console_control(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT)
        return FALSE;
    if (!interrupted.exchange(true)) {
        stop_run_for_interrupt(1);
        // No report of an interrupted run is complete; none is left half written either.
        ReportFile::discard_all_unfinished();
    }
    ExitProcess(control_c_exit);
}

}  // namespace

void handle_interrupts() {
    SetConsoleCtrlHandler(&on_console_control, TRUE);
}

void end_by_interrupt() {
    wait_for_running_cases();
    ReportFile::discard_all_unfinished();
    ExitProcess(control_c_exit);
}

}  // namespace caserun
