// The suite's entry: warns of the variables that look like settings but are none, then hands
// the table of the cases file to the runner.

#include <string>

#include "base/environment.h"
#include "base/setting_names.h"
#include "base/write_all.h"
#include "runner/case_descriptor.h"
#include "runner/runner_main.h"

extern const caserun::TestTable generated_test_table;

namespace {

void suite_entry() {
    // On standard error, so that the report and the listing stay as they are.
    for (const std::string& line : caserun::unknown_setting_warnings(
             caserun::environment_snapshot(), caserun::environment_names_ignore_case())) {
        (void)caserun::write_std_stream(caserun::StdStream::error, line);
    }
    caserun::run_test_table(generated_test_table);
}

}  // namespace

int main(int argc, char** argv) {
    return caserun::platform_start(argc, argv, &suite_entry);
}
