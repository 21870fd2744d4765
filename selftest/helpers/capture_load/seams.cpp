// The load suite's seams: durations fixed at 0, so that only the order of the cases varies from
// one run to the next.

#include <chrono>

#include "helpers/suite_main.h"
#include "runner/test_seams.h"

void caserun::testing::set_suite_seams() {
    caserun::seams::set_fixed_duration(std::chrono::milliseconds(0));
}
