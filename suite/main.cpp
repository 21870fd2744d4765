// The suite's entry: warns of the variables that look like settings but are none, then hands
// the table of the cases file to the runner, or prints the suite's version when the environment
// asks for it.

#include <optional>
#include <string>

#include "base/environment.h"
#include "base/setting_names.h"
#include "base/write_all.h"
#include "runner/case_descriptor.h"
#include "runner/runner_main.h"

extern const caserun::TestTable generated_test_table;

namespace {

// The command line and its help text are the runner's and stay as they are, so the version is
// asked for through the environment: set, not empty and not `0`.
bool version_asked() {
    const std::optional<std::string> value = caserun::get_env_text("CASERUN_PRINT_VERSION");
    return value.has_value() && !value->empty() && *value != "0";
}

void suite_entry() {
    // On standard error, so that the report and the listing stay as they are.
    for (const std::string& line : caserun::unknown_setting_warnings(
             caserun::environment_snapshot(), caserun::environment_names_ignore_case())) {
        (void)caserun::write_std_stream(caserun::StdStream::error, line);
    }
    if (version_asked()) {
        (void)caserun::write_std_stream(caserun::StdStream::output,
                                        "new_alarm_intake " NEW_ALARM_INTAKE_VERSION "\n");
        return;
    }
    caserun::run_test_table(generated_test_table);
}

}  // namespace

int main(int argc, char** argv) {
    return caserun::platform_start(argc, argv, &suite_entry);
}
