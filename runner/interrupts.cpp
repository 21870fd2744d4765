#include "runner/interrupts.h"

#include <atomic>

#include "base/run_stop.h"
#include "runner/report/report_file.h"
#include "runner/running_cases.h"

namespace caserun {
namespace {

std::atomic<int> recorded_interrupt{0};

}  // namespace

void stop_run_for_interrupt(int code) {
    // Recorded before the stop, so that whoever sees the stop also sees why.
    recorded_interrupt.store(code);
    request_run_stop();
    wait_for_running_cases();
    // No report of an interrupted run is complete; none is left half written either.
    ReportFile::discard_all_unfinished();
}

int received_interrupt() {
    return recorded_interrupt.load();
}

}  // namespace caserun
