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

struct RunConfig {
    bool list = false;
    std::vector<std::string> filters;
    bool exact = false;
    std::vector<std::string> skip;
    IgnoredMode ignored_mode = IgnoredMode::normal;
    bool exclude_should_panic = false;
    bool run_cases = true;
    bool bench = false;
    std::optional<std::string> logfile;
    bool no_capture = false;
    ColorChoice color = ColorChoice::auto_;
    OutputFormat format = OutputFormat::pretty;
    bool shuffle = false;
    std::optional<std::uint64_t> shuffle_seed;
    std::optional<std::size_t> test_threads;
    std::optional<TimeLimits> time_limits;
    bool fail_fast = false;
    bool show_output = false;
    bool force_run_in_process = false;
};

}  // namespace caserun
