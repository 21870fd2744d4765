// The alarm-intake cases with deterministic report details: every duration is zero and abort
// reports name thread 1.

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
    caserun::seams::set_fixed_duration(std::chrono::nanoseconds(0));
    caserun::seams::set_reported_thread_id(1);
    return caserun::platform_start(argc, argv, &suite_entry);
}
