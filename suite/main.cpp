// The suite's entry: hands the table of the cases file to the runner.

#include "runner/case_descriptor.h"
#include "runner/runner_main.h"

extern const caserun::TestTable generated_test_table;

namespace {

void suite_entry() {
    caserun::run_test_table(generated_test_table);
}

}  // namespace

int main(int argc, char** argv) {
    return caserun::platform_start(argc, argv, &suite_entry);
}
