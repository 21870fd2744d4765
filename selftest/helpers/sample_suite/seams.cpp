// The sample suite's seams (also the empty suite's), set from its own environment variables.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/environment.h"
#include "runner/decimal.h"
#include "runner/run_overrides.h"
#include "selftest/helpers/suite_main.h"

namespace {

// An absent variable and one that doesn't parse as a decimal number both give nothing, so the
// caller leaves that seam untouched instead of setting it to zero.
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

}  // namespace

// Each seam is set only when its variable asks for it; otherwise the runner keeps its own
// behaviour. This has to run before the runner starts.
void caserun::testing::set_suite_seams() {
    using std::chrono::milliseconds;
    if (const auto slow = number_variable("SAMPLE_SLOW_MS")) {
        caserun::overrides::set_slow_case_threshold(milliseconds(*slow));
    }
    if (const auto fixed = number_variable("SAMPLE_FIXED_DURATION_MS")) {
        caserun::overrides::set_fixed_duration(milliseconds(*fixed));
    }
    // Being present is enough here: the value is not looked at, unlike the numbers around it.
    if (caserun::env_is_present("SAMPLE_FORCE_WOULD_BLOCK")) {
        caserun::overrides::set_refuse_case_threads(true);
    }
    if (const auto id = number_variable("SAMPLE_THREAD_ID")) {
        caserun::overrides::set_reported_thread_id(*id);
    }
}
