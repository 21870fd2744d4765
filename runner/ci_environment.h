#pragma once
// The settings that test engines and CI machines hand a suite through the environment:
// sharding, an extra filter, a JUnit file, the status files an engine watches, and the bound of
// a tool run. Every one is off when its variables are absent (or empty).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/platform_error.h"
#include "base/result.h"

namespace caserun {

/// One machine's part of a split run: the cases whose position modulo `total` is `index`.
struct ShardSelection {
    std::uint64_t total = 1;
    std::uint64_t index = 0;
};

struct CiSettings {
    /// `CASERUN_TOTAL_SHARDS`/`CASERUN_SHARD_INDEX`, else `TEST_TOTAL_SHARDS`/`TEST_SHARD_INDEX`.
    std::optional<ShardSelection> shard;
    /// `TEST_SHARD_STATUS_FILE`: touched to say that the suite knows sharding.
    std::optional<std::string> shard_status_file;
    /// `TESTBRIDGE_TEST_ONLY`: one more name filter.
    std::optional<std::string> extra_filter;
    /// `TEST_PREMATURE_EXIT_FILE`: present while the suite runs, removed at a normal end.
    std::optional<std::string> premature_exit_file;
    /// `CASERUN_JUNIT_FILE`, else `XML_OUTPUT_FILE`: where the JUnit file goes.
    std::optional<std::string> junit_file;
    /// `CASERUN_JUNIT_SUITE`: the suite name in the JUnit file.
    std::optional<std::string> junit_suite_name;
    /// `CASERUN_TOOL_TIMEOUT`: the bound of each tool run (zero: none).
    std::optional<std::chrono::nanoseconds> tool_timeout;
    /// `TEST_TIMEOUT`: the engine's bound of the whole suite (zero: none).
    std::optional<std::chrono::nanoseconds> engine_timeout;
};

/// Reads a variable as the platform holds it (see `get_env_raw`); nothing when it is absent.
using VariableLookup = std::function<std::optional<std::string>(std::string_view name)>;

/// The settings from the variables `lookup` gives, or the text of the error line (without
/// "error: ") for the first bad value. An empty value counts as absent. A path is taken as its
/// bytes; any other value that is not valid UTF-8 is a bad value.
Result<CiSettings, std::string> read_ci_settings(const VariableLookup& lookup);

/// `read_ci_settings` over the process's environment.
Result<CiSettings, std::string> ci_settings_from_environment();

/// Seconds as "12", "0.5" or "1.25" (digits, at most one point, at least one digit) in
/// nanoseconds; digits past the ninth decimal are dropped (a positive value that leaves
/// nothing is one nanosecond) and huge values saturate.
std::optional<std::chrono::nanoseconds> parse_seconds(std::string_view text);

/// The bound of one tool run: `tool_timeout` when set (zero: no bound); else, when the engine
/// bounds the suite, its time less ten per cent, shared by the rounds of cases that run one
/// after another (`cases` over `workers`, rounded up); else no bound.
std::optional<std::chrono::nanoseconds> tool_time_bound(
    std::optional<std::chrono::nanoseconds> tool_timeout,
    std::optional<std::chrono::nanoseconds> engine_timeout, std::size_t cases, std::size_t workers);

/// The suite name of an executable path: its last component without a ".exe" ending (either
/// separator, any case of the ending).
std::string executable_stem(std::string_view path);

/// Creates `path` when missing, else sets its modification time to now.
PlatformResult<void> touch_file(const std::string& path);

/// Removes the file `path`; a missing file is no error.
PlatformResult<void> remove_file(const std::string& path);

}  // namespace caserun
