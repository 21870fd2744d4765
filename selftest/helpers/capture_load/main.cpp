// The load suite's entry: durations fixed at 0, so that only the order of the cases varies from
// one run to the next.

#include <chrono>

#include "runner/case_descriptor.h"
#include "runner/runner_main.h"
#include "runner/test_seams.h"

extern const caserun::TestTable generated_test_table;

namespace {

void suite_entry() {
    caserun::run_test_table(generated_test_table);
}

}  // namespace

int main(int argc, char** argv) {
    caserun::seams::set_fixed_duration(std::chrono::milliseconds(0));
    return caserun::platform_start(argc, argv, &suite_entry);
}
