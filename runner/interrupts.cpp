#include "runner/interrupts.h"

#include <atomic>

#include "base/run_stop.h"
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
}

int received_interrupt() {
    return recorded_interrupt.load();
}

}  // namespace caserun
