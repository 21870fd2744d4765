// The load suite's seams: durations fixed at 0, so that only the order of the cases varies from
// one run to the next.

#include <chrono>

#include "runner/test_seams.h"
#include "selftest/helpers/suite_main.h"

void caserun::testing::set_suite_seams() {
    caserun::seams::set_fixed_duration(std::chrono::milliseconds(0));
}
