// The helper suites' entry: the suite's own seams, then the runner over the generated table.

#include "selftest/helpers/suite_main.h"
#include "runner/case_descriptor.h"
#include "runner/runner_main.h"

extern const caserun::TestTable generated_test_table;

namespace {

void suite_entry() {
    caserun::run_test_table(generated_test_table);
}

}  // namespace

int main(int argc, char** argv) {
    caserun::testing::set_suite_seams();
    return caserun::platform_start(argc, argv, &suite_entry);
}
