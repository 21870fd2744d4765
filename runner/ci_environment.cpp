/*
 * Reads the CI settings from environment variables and holds the arithmetic and text helpers that
 * go with them. `read_ci_settings` pulls each variable through a lookup, checks it and returns the
 * first error as text; the seconds variables go through `parse_seconds`, which saturates instead
 * of overflowing. `tool_time_bound` later combines the two parsed timeouts with the size of the
 * run. Across these functions a zero span means "no bound" and an empty optional means "not set"
 * or "no bound", so small positive values are rounded up to one nanosecond. No state is shared
 * between calls.
 */
#include "runner/ci_environment.h"

#include <algorithm>
#include <limits>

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

// Absent and empty are made the same here, so none of the readers below has to handle an empty
// string.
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
    // Runs only on a value that is present; an unset variable passes through without an error.
    if (value && !is_valid_utf8(*value))
        return err(std::string(name) + " is not valid UTF-8");
    return value;
}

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
    if (!total_text && !index_text)
        return std::optional<ShardSelection>();
    // The both-absent case has already returned, so one of the two names is set and the other is
    // not; the message gives them in that order.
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
    // Must come before the index test, which would otherwise blame the index for a total of zero.
    if (*total == 0)
        return err(std::string(total_name) + " is `0`, should be at least 1");
    // The index counts from 0, so with a total of 4 the last valid one is 3.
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
    const std::optional<nanoseconds> seconds = parse_seconds(*text);
    if (!seconds) {
        return err(std::string(name) + " is `" + *text +
                   "`, should be a number of seconds such as 30 or 2.5");
    }
    return std::optional<nanoseconds>(*seconds);
}

}  // namespace

// Accepts plain decimal digits with at most one point. "5." and ".5" are fine; an empty text, a
// lone point, a sign, a space or an exponent gives nothing. A number too large for the nanosecond
// count becomes the largest span rather than an error.
std::optional<nanoseconds> parse_seconds(std::string_view text) {
    const std::size_t point = text.find('.');
    // Without a point, `point` is npos and this takes the whole text.
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    const auto digits_only = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (whole.empty() && fraction.empty())
        return std::nullopt;
    // A second point ends up in the fraction and fails here, as in "1.2.3". Checking both parts
    // first means that the loops below see digits only, and that a saturated value still had a
    // valid fraction.
    if (!digits_only(whole) || !digits_only(fraction))
        return std::nullopt;
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t per_second = 1'000'000'000;
    std::int64_t seconds = 0;
    for (const char c : whole) {
        // One second stays free for the fraction.
        if (seconds > (max / per_second - 1 - (c - '0')) / 10)
            return nanoseconds(max);
        seconds = seconds * 10 + (c - '0');
    }
    std::int64_t part = 0;
    std::int64_t scale = per_second;
    // Each digit is worth a tenth of the one before: for "2.5" the 5 adds 500,000,000, giving
    // 2,500,000,000 nanoseconds in all. After nine digits the scale is 1 and the rest is cut off,
    // not rounded.
    for (const char c : fraction) {
        if (scale == 1)
            break;
        scale /= 10;
        part += (c - '0') * scale;
    }
    // A positive value below a nanosecond is the smallest span, never zero (which means none).
    const bool positive = std::any_of(text.begin(), text.end(), [](char c) { return c > '0'; });
    // "0.0000000001" comes to 0 by the arithmetic but is returned as 1, while "0.0" stays 0. The
    // point sorts below '0', so it does not count as a positive digit.
    return nanoseconds(std::max<std::int64_t>(seconds * per_second + part, positive ? 1 : 0));
}

// Returns at the first bad value, so the order of the reads settles which error is seen when there
// are several.
Result<CiSettings, std::string> read_ci_settings(const VariableLookup& lookup) {
    CiSettings settings;
    // Our own pair wins over the engine's; within a pair, one variable alone is an error.
    Result<std::optional<ShardSelection>, std::string> own =
        shard_pair(lookup, own_total_variable, own_index_variable);
    if (!own)
        return err(own.error());
    settings.shard = *own;
    // Reached with nothing only when both of our variables are absent; half a pair has already
    // returned an error.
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
    // Serves as a fallback for an empty CASERUN_JUNIT_FILE as well as for an absent one.
    if (!settings.junit_file)
        settings.junit_file = non_empty(lookup, "XML_OUTPUT_FILE");
    Result<std::optional<std::string>, std::string> suite_name =
        non_empty_text(lookup, "CASERUN_JUNIT_SUITE");
    if (!suite_name)
        return err(suite_name.error());
    settings.junit_suite_name = *suite_name;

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
    return read_ci_settings([](std::string_view name) { return get_env_raw(name); });
}

// Gives the time one tool run may take, or nothing for no bound. An explicit tool timeout is used
// as it is; otherwise the engine's time for the whole suite is shared out over the cases that must
// run one after another.
std::optional<nanoseconds> tool_time_bound(std::optional<nanoseconds> tool_timeout,
                                           std::optional<nanoseconds> engine_timeout,
                                           std::size_t cases, std::size_t workers) {
    if (tool_timeout) {
        // An explicit zero turns the bound off even when the engine has set a timeout, so it must
        // not fall through to the code below.
        if (tool_timeout->count() == 0)
            return std::nullopt;
        return tool_timeout;
    }
    if (!engine_timeout || engine_timeout->count() == 0)
        return std::nullopt;
    // A worker count of zero is taken as one, which keeps the division below defined.
    const std::uint64_t lanes = std::max<std::size_t>(workers, 1);
    // Rounds up: 10 cases on 4 workers need 3 rounds. With no cases the count is still 1, since it
    // is a divisor later.
    const std::uint64_t rounds = std::max<std::uint64_t>((cases + lanes - 1) / lanes, 1);
    // Nine tenths without overflow, even for a saturated value.
    const std::int64_t total = engine_timeout->count();
    // Multiplying the whole total by 9 first could overflow, so tens and remainder are scaled
    // apart: 25 gives 18 + 4 = 22.
    const std::int64_t safe = total / 10 * 9 + total % 10 * 9 / 10;
    // An engine timeout of 300 seconds with 3 rounds gives 270 / 3 = 90 seconds for each tool run.
    // The minimum of 1 keeps a tiny share from becoming zero, which would read as no bound.
    return nanoseconds(std::max<std::int64_t>(safe / static_cast<std::int64_t>(rounds), 1));
}

// Both kinds of slash separate folders on every platform, so "C:\out\Suite.EXE" gives "Suite".
// Other endings are kept.
std::string executable_stem(std::string_view path) {
    const std::size_t separator = path.find_last_of("/\\");
    std::string_view name = separator == std::string_view::npos ? path : path.substr(separator + 1);
    // A file named just ".exe" keeps its name, as removing the ending would leave nothing.
    if (name.size() > 4) {
        std::string ending(name.substr(name.size() - 4));
        // Lowers ASCII letters only, in a copy used for the comparison; the returned name keeps
        // its case.
        std::transform(ending.begin(), ending.end(), ending.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
        if (ending == ".exe")
            name.remove_suffix(4);
    }
    return std::string(name);
}

}  // namespace caserun
