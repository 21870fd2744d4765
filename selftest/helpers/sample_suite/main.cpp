// The sample suite's entry: sets the runner's test seams from its own environment variables,
// then starts the runner like any suite.

#include <chrono>
#include <optional>
#include <string>

#include "base/environment.h"
#include "runner/case_descriptor.h"
#include "runner/decimal.h"
#include "runner/runner_main.h"
#include "runner/test_seams.h"

// Only declared here; the definition has to be linked into the suite.
extern const caserun::TestTable generated_test_table;

namespace {

// An unset variable and one that is no decimal number both give nothing, so a mistyped value
// silently leaves its seam alone.
std::optional<std::uint64_t> number_variable(std::string_view name) {
    const std::optional<std::string> value = caserun::get_env_text(name);
    if (!value)
        return std::nullopt;
    caserun::Result<std::uint64_t, std::string> parsed =
        caserun::parse_decimal<std::uint64_t>(*value);
    if (!parsed)
        return std::nullopt;
    return parsed.value();
}

void suite_entry() {
    caserun::run_test_table(generated_test_table);
}

}  // namespace

// The seams are set before `platform_start`, which is handed the entry that runs the table, so
// they are in place for the first case.
int main(int argc, char** argv) {
    using std::chrono::milliseconds;
    if (const auto slow = number_variable("SAMPLE_SLOW_MS")) {
        caserun::seams::set_slow_case_threshold(milliseconds(*slow));
    }
    // The optional is tested, not the number, so a value of 0 still fixes the durations.
    if (const auto fixed = number_variable("SAMPLE_FIXED_DURATION_MS")) {
        caserun::seams::set_fixed_duration(milliseconds(*fixed));
    }
    // Only presence counts; the value is not read.
    if (caserun::env_is_present("SAMPLE_FORCE_WOULD_BLOCK")) {
        caserun::seams::set_refuse_case_threads(true);
    }
    if (const auto id = number_variable("SAMPLE_THREAD_ID")) {
        caserun::seams::set_reported_thread_id(*id);
    }
    return caserun::platform_start(argc, argv, &suite_entry);
}
