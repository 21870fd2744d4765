#pragma once
// The settings that test engines and CI machines hand a suite through the environment:
// sharding, an extra filter, a JUnit file, the status files an engine watches, and the bound of
// a tool run. Every one is off when its variables are absent (or empty).

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "runner/run_config.h"

namespace caserun {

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
    /// Whether the JUnit file's cases carry `file` and `line`: `CASERUN_JUNIT_LOCATIONS` ("1"
    /// or "0"), else on where a reader that links them runs (`GITLAB_CI`, `GITHUB_ACTIONS`).
    /// Off elsewhere, since the Jenkins xUnit schema refuses them.
    bool junit_locations = false;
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

}  // namespace caserun
