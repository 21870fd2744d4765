#pragma once
// The run configuration that the command line and the environment produce.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runner/case_descriptor.h"

namespace caserun {

enum class IgnoredMode { normal, include, only };
enum class ColorChoice { auto_, always, never };
enum class OutputFormat { pretty, terse, json, junit };

struct TimeThreshold {
    std::chrono::nanoseconds warn;
    std::chrono::nanoseconds critical;
};

struct TimeLimits {
    bool ensure_time = false;
    TimeThreshold unit{std::chrono::milliseconds(50), std::chrono::milliseconds(100)};
    TimeThreshold integration{std::chrono::milliseconds(500), std::chrono::seconds(1)};
    TimeThreshold doctest{std::chrono::milliseconds(500), std::chrono::seconds(1)};

    const TimeThreshold& for_kind(CaseKind kind) const {
        switch (kind) {
            case CaseKind::unit:
                return unit;
            case CaseKind::integration:
                return integration;
            case CaseKind::doctest:
                return doctest;
        }
        return unit;
    }
};

/// One machine's part of a split run: the cases whose position modulo `total` is `index`.
struct ShardSelection {
    std::uint64_t total = 1;
    std::uint64_t index = 0;
};

/// What one invocation asks for.
struct RunConfig {
    /// `--list`: list the selected cases instead of running them.
    bool list = false;
    /// The positional filters; a case is selected when any matches (all when there are none).
    std::vector<std::string> filters;
    /// The test engine's filter (`TESTBRIDGE_TEST_ONLY`), matched as a positional filter is: a
    /// case must pass it as well as the positional filters.
    std::optional<std::string> engine_filter;
    /// The test engine's shard (`CASERUN_TOTAL_SHARDS`, `TEST_TOTAL_SHARDS`, ...): only this
    /// machine's part of the selected cases runs; the others count as filtered out.
    std::optional<ShardSelection> shard;
    /// `--exact`: filters and skips match whole names, not parts of them.
    bool exact = false;
    /// `--skip` patterns; a case that any of them matches is left out.
    std::vector<std::string> skip;
    /// `--include-ignored` (ignored cases run too) or `--ignored` (only they run).
    IgnoredMode ignored_mode = IgnoredMode::normal;
    /// `--exclude-should-panic`: cases that expect an abort are left out.
    bool exclude_should_panic = false;
    /// False when `--bench` is given without `--test`: the selected cases are reported ignored.
    bool run_cases = true;
    /// `--bench`: benchmarks are asked for (the table holds none).
    bool bench = false;
    /// `--logfile`: the file that receives one line per result or listed entry.
    std::optional<std::string> logfile;
    /// `--no-capture` (or `--nocapture`, or `CASERUN_NO_CAPTURE`): case output goes straight to
    /// the standard streams.
    bool no_capture = false;
    /// `--color`: whether the console report colours.
    ColorChoice color = ColorChoice::auto_;
    /// `--format` (or `-q` for terse): the report format.
    OutputFormat format = OutputFormat::pretty;
    /// `--shuffle` or `CASERUN_SHUFFLE`: run the selected cases in a seeded random order.
    bool shuffle = false;
    /// `--shuffle-seed` or `CASERUN_SHUFFLE_SEED`: the order's seed; implies shuffling.
    std::optional<std::uint64_t> shuffle_seed;
    /// `--test-threads`: how many cases run at a time; absent means the environment decides.
    std::optional<std::size_t> test_threads;
    /// Present with `--report-time` or `--ensure-time`: execution times are measured.
    std::optional<TimeLimits> time_limits;
    /// `--fail-fast`: no case starts after the first failure.
    bool fail_fast = false;
    /// `--show-output`: the output of passing cases is shown as well.
    bool show_output = false;
    /// `--force-run-in-process`: accepted; cases always run in this process.
    bool force_run_in_process = false;
};

}  // namespace caserun
