// The alarm-intake cases with deterministic report details: every duration is zero and abort
// reports name thread 1.

#include <chrono>

#include "base/environment.h"
#include "runner/run_overrides.h"
#include "selftest/helpers/suite_main.h"

void caserun::testing::set_suite_seams() {
    caserun::overrides::set_fixed_duration(std::chrono::nanoseconds(0));
    caserun::overrides::set_reported_thread_id(1);
    // The fault table's second-interrupt rows keep the first interrupt from stopping anything.
    caserun::overrides::set_hold_interrupts(
        caserun::get_env_text("CASERUN_TEST_HOLD_INTERRUPTS").has_value());
}
