// The load suite's seams: durations fixed at 0, so that only the order of the cases varies from
// one run to the next.

#include <chrono>

#include "runner/run_overrides.h"
#include "selftest/helpers/suite_main.h"

void caserun::testing::set_suite_seams() {
    caserun::overrides::set_fixed_duration(std::chrono::milliseconds(0));
}
