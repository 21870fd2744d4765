// The suite as shipped, but making no keeper: what the keeper costs is the difference between
// this program and the suite, both built alike.

#include "base/process_tree.h"
#include "runner/case_descriptor.h"
#include "runner/runner_main.h"

extern const caserun::TestTable generated_test_table;

namespace {

void suite_entry() {
    caserun::run_test_table(generated_test_table);
}

}  // namespace

int main(int argc, char** argv) {
    caserun::make_no_keeper();
    return caserun::platform_start(argc, argv, &suite_entry);
}
