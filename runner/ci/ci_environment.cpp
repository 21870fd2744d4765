/*
 * Turns environment variables into a CiSettings, or into the text of one error line at the first
 * bad value. Variables are read through the caller's lookup, so the same rules hold for the
 * process's environment and for a substitute. The readers build on each other: one folds empty
 * into absent, the next adds a UTF-8 check, and the shard and seconds readers parse what is left.
 * Their results nest an optional inside a Result, which keeps "not set" apart from "set wrongly".
 * Nothing is kept between calls, and a failure hands back no partly filled settings.
 */
#include "runner/ci/ci_environment.h"

#include "base/environment.h"
#include "base/utf8.h"
#include "runner/decimal.h"

namespace caserun {

namespace {

using std::chrono::nanoseconds;

constexpr std::string_view own_total_variable = "CASERUN_TOTAL_SHARDS";
constexpr std::string_view own_index_variable = "CASERUN_SHARD_INDEX";
constexpr std::string_view engine_total_variable = "TEST_TOTAL_SHARDS";
constexpr std::string_view engine_index_variable = "TEST_SHARD_INDEX";
constexpr std::string_view junit_locations_variable = "CASERUN_JUNIT_LOCATIONS";

// An empty value becomes an absent one here, so the code that follows has one condition to test
// and a job can switch a setting off by giving its variable no text.
std::optional<std::string> non_empty(const VariableLookup& lookup, std::string_view name) {
    std::optional<std::string> value = lookup(name);
    if (value && value->empty())
        return std::nullopt;
    return value;
}

// A setting that is text: one that is not valid UTF-8 ends the run rather than counting as
// absent.
Result<std::optional<std::string>, std::string> non_empty_text(const VariableLookup& lookup,
                                                               std::string_view name) {
    std::optional<std::string> value = non_empty(lookup, name);
    if (value && !is_valid_utf8(*value))
        return err(std::string(name) + " is not valid UTF-8");
    return value;
}

// Range checks are left to `shard_pair`, which knows both numbers; this only turns text into a
// number and quotes the raw text when that fails.
Result<std::uint64_t, std::string> shard_number(std::string_view name, const std::string& value) {
    Result<std::uint64_t, std::string> number = parse_decimal<std::uint64_t>(value);
    if (!number)
        return err(std::string(name) + " is `" + value + "`, should be a number");
    return *number;
}

// One pair of variables, both or neither.
Result<std::optional<ShardSelection>, std::string> shard_pair(const VariableLookup& lookup,
                                                              std::string_view total_name,
                                                              std::string_view index_name) {
    Result<std::optional<std::string>, std::string> total_read = non_empty_text(lookup, total_name);
    if (!total_read)
        return err(total_read.error());
    Result<std::optional<std::string>, std::string> index_read = non_empty_text(lookup, index_name);
    if (!index_read)
        return err(index_read.error());
    const std::optional<std::string>& total_text = *total_read;
    const std::optional<std::string>& index_text = *index_read;
    // An unsplit suite is a success with an empty optional, which lets `read_ci_settings` go on to
    // the next pair.
    if (!total_text && !index_text)
        return std::optional<ShardSelection>();
    // Exactly one is set at this point. With only the index given, the text reads
    // "CASERUN_SHARD_INDEX is set but CASERUN_TOTAL_SHARDS is not".
    if (!total_text || !index_text) {
        const std::string_view set = total_text ? total_name : index_name;
        const std::string_view unset = total_text ? index_name : total_name;
        return err(std::string(set) + " is set but " + std::string(unset) + " is not");
    }
    Result<std::uint64_t, std::string> total = shard_number(total_name, *total_text);
    if (!total)
        return err(total.error());
    Result<std::uint64_t, std::string> index = shard_number(index_name, *index_text);
    if (!index)
        return err(index.error());
    // Zero has to stop here because `keep_shard` takes a remainder by the total. Testing it before
    // the index also gives it a message of its own.
    if (*total == 0)
        return err(std::string(total_name) + " is `0`, should be at least 1");
    // Indexes count from 0: with a total of 4, the values 0 to 3 pass and 4 is refused. A larger
    // index would match no position, and the shard would run nothing.
    if (*index >= *total) {
        return err(std::string(index_name) + " is `" + *index_text + "`, should be less than " +
                   std::string(total_name) + " (" + std::to_string(*total) + ")");
    }
    return std::optional<ShardSelection>(ShardSelection{*total, *index});
}

Result<std::optional<nanoseconds>, std::string> seconds_variable(const VariableLookup& lookup,
                                                                 std::string_view name) {
    Result<std::optional<std::string>, std::string> read = non_empty_text(lookup, name);
    if (!read)
        return err(read.error());
    const std::optional<std::string>& text = *read;
    if (!text)
        return std::optional<nanoseconds>();
    // A zero comes back as a value that is set, not as an absent one, since zero asks for no bound
    // while absent leaves the choice to other settings.
    const std::optional<nanoseconds> seconds = parse_seconds(*text);
    if (!seconds) {
        return err(std::string(name) + " is `" + *text +
                   "`, should be a number of seconds such as 30 or 2.5");
    }
    return std::optional<nanoseconds>(*seconds);
}

}  // namespace

// Every failed read returns at once, so the order of the reads decides which error is reported
// when several variables are bad.
Result<CiSettings, std::string> read_ci_settings(const VariableLookup& lookup) {
    CiSettings settings;
    // Our own pair wins over the engine's; within a pair, one variable alone is an error.
    Result<std::optional<ShardSelection>, std::string> own =
        shard_pair(lookup, own_total_variable, own_index_variable);
    if (!own)
        return err(own.error());
    settings.shard = *own;
    // The engine's pair is not looked at once our own is complete, so a malformed
    // TEST_TOTAL_SHARDS does no harm then.
    if (!settings.shard) {
        Result<std::optional<ShardSelection>, std::string> engine =
            shard_pair(lookup, engine_total_variable, engine_index_variable);
        if (!engine)
            return err(engine.error());
        settings.shard = *engine;
    }
    // Paths are the platform's bytes, whatever they are; the other settings are text.
    settings.shard_status_file = non_empty(lookup, "TEST_SHARD_STATUS_FILE");
    Result<std::optional<std::string>, std::string> filter =
        non_empty_text(lookup, "TESTBRIDGE_TEST_ONLY");
    if (!filter)
        return err(filter.error());
    settings.extra_filter = *filter;
    settings.premature_exit_file = non_empty(lookup, "TEST_PREMATURE_EXIT_FILE");
    settings.junit_file = non_empty(lookup, "CASERUN_JUNIT_FILE");
    // An empty CASERUN_JUNIT_FILE also falls through to the engine's variable, because it was read
    // as absent.
    if (!settings.junit_file)
        settings.junit_file = non_empty(lookup, "XML_OUTPUT_FILE");
    Result<std::optional<std::string>, std::string> suite_name =
        non_empty_text(lookup, "CASERUN_JUNIT_SUITE");
    if (!suite_name)
        return err(suite_name.error());
    settings.junit_suite_name = *suite_name;
    Result<std::optional<std::string>, std::string> locations =
        non_empty_text(lookup, junit_locations_variable);
    if (!locations)
        return err(locations.error());
    // The condition tests whether the variable is set, not what it says. An explicit "0" therefore
    // enters this branch and keeps locations off even on a GitLab or GitHub machine; a word such
    // as "true" is an error.
    if (const std::optional<std::string>& asked = *locations) {
        if (*asked != "0" && *asked != "1") {
            return err(std::string(junit_locations_variable) + " is `" + *asked +
                       "`, should be 0 or 1");
        }
        settings.junit_locations = *asked == "1";
    } else {
        // Only presence counts here: any text that is not empty, even "false", turns locations on.
        settings.junit_locations = non_empty(lookup, "GITLAB_CI").has_value() ||
                                   non_empty(lookup, "GITHUB_ACTIONS").has_value();
    }

    Result<std::optional<nanoseconds>, std::string> tool =
        seconds_variable(lookup, "CASERUN_TOOL_TIMEOUT");
    if (!tool)
        return err(tool.error());
    settings.tool_timeout = *tool;
    Result<std::optional<nanoseconds>, std::string> engine_timeout =
        seconds_variable(lookup, "TEST_TIMEOUT");
    if (!engine_timeout)
        return err(engine_timeout.error());
    settings.engine_timeout = *engine_timeout;
    return settings;
}

Result<CiSettings, std::string> ci_settings_from_environment() {
    // The raw form is needed because paths must keep their bytes and the UTF-8 check has to see
    // the value unchanged.
    return read_ci_settings([](std::string_view name) { return get_env_raw(name); });
}

}  // namespace caserun
