/*
 * Takes the count from the first source that has one, so the environment is not read when the
 * configuration answers.
 */
#include "runner/worker_count.h"

#include <string>

#include "base/environment.h"
#include "runner/abort_report.h"
#include "runner/decimal.h"

namespace caserun {

std::size_t worker_count(const RunConfig& config) {
    if (config.test_threads)
        return *config.test_threads;
    constexpr std::string_view variable = "CASERUN_TEST_THREADS";
    if (const std::optional<std::string> value = get_env_text(variable)) {
        Result<std::size_t, std::string> parsed = parse_decimal<std::size_t>(*value);
        if (!parsed || parsed.value() == 0) {
            // Zero parses, hence its own test. The return below relies on this call not coming
            // back, since a failed parse holds no value.
            fatal_runner_abort(std::string(variable) + " is `" + *value +
                               "`, should be a positive integer.");
        }
        return parsed.value();
    }
    return available_processors();
}

}  // namespace caserun
