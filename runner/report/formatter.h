#pragma once
// The interface every report format implements, the tally of a run it reads, and the formats
// themselves: one source file each (`formatter_pretty.cpp`, `formatter_terse.cpp`,
// `formatter_json.cpp`, `formatter_junit.cpp`), each with its formatter in an anonymous
// namespace behind a factory declared here.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/platform_error.h"
#include "runner/case_descriptor.h"
#include "runner/case_result.h"
#include "runner/run_config.h"
#include "runner/terminal/writer.h"

namespace caserun {

/// One result kept for a report section: the case and its captured output.
struct TalliedCase {
    const CaseDescriptor* descriptor = nullptr;
    std::string output;
};

/// The report's record of one run.
struct RunTally {
    std::uint64_t total = 0;
    std::uint64_t passed_count = 0;
    std::uint64_t failed_count = 0;
    std::uint64_t ignored_count = 0;
    std::uint64_t filtered_out_count = 0;
    std::vector<TalliedCase> successes;
    std::vector<TalliedCase> failures;
    std::vector<TalliedCase> time_limit_failures;
    std::optional<std::chrono::nanoseconds> elapsed;
    bool show_output = false;
};

/// What formatters are made with.
struct FormatterOptions {
    bool colour = false;
    bool multi_threaded = false;
    /// Present only when execution times are measured.
    std::optional<TimeLimits> time_limits;
};

struct DiscoveryCounts {
    std::uint64_t entries = 0;
    std::uint64_t ignored = 0;
};

/// Turns run and listing steps into text on its output. Every operation is called from the
/// run loop's thread and returns the output error that stopped it, if any.
class ReportFormatter {
  public:
    virtual ~ReportFormatter() = default;

    virtual PlatformResult<void> discovery_start() = 0;
    virtual PlatformResult<void> case_discovered(const CaseDescriptor& descriptor) = 0;
    virtual PlatformResult<void> discovery_finish(const DiscoveryCounts& counts) = 0;

    virtual PlatformResult<void> run_start(std::uint64_t count,
                                           std::optional<std::uint64_t> shuffle_seed) = 0;
    virtual PlatformResult<void> case_start(const CaseDescriptor& descriptor) = 0;
    virtual PlatformResult<void> case_slow(const CaseDescriptor& descriptor) = 0;
    virtual PlatformResult<void> case_result(const CaseDescriptor& descriptor,
                                             const CaseResult& result,
                                             std::optional<std::chrono::nanoseconds> exec_time,
                                             std::string_view output, const RunTally& tally) = 0;
    /// Writes the end of the report; true when nothing failed.
    virtual PlatformResult<bool> run_finish(const RunTally& tally) = 0;
};

/// The default, human-readable console format: one line per case. It keeps no state between
/// calls.
std::unique_ptr<ReportFormatter> make_pretty_formatter(TerminalWriter& out,
                                                       const FormatterOptions& options);

/// The compact console format: one character per passing or ignored case, a line per
/// failure. Execution times are never shown.
std::unique_ptr<ReportFormatter> make_terse_formatter(TerminalWriter& out,
                                                      const FormatterOptions& options);

/// One JSON object per line for every step of a run or a listing.
std::unique_ptr<ReportFormatter> make_json_formatter(TerminalWriter& out);

/// A single JUnit XML document at the end of a run (runs only).
std::unique_ptr<ReportFormatter> make_junit_formatter(TerminalWriter& out);

/// The formatter for `format`, writing to `out`.
std::unique_ptr<ReportFormatter> make_formatter(OutputFormat format, TerminalWriter& out,
                                                const FormatterOptions& options);

}  // namespace caserun
