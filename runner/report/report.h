#pragma once
// The report side of a run or a listing: keeps the tally, writes the log file, and hands each
// step to the formatter that the configuration chose.

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>

#include "base/platform_error.h"
#include "runner/case_descriptor.h"
#include "runner/case_result.h"
#include "runner/report/formatter.h"
#include "runner/run_config.h"
#include "runner/run_events.h"
#include "runner/terminal/writer.h"

namespace caserun {

class LogFile;

/// One run's report: the sink of the run's steps.
class RunReport final : public RunEventSink {
  public:
    /// Makes the output, the formatter and the log file (created or truncated) for a run with
    /// `worker_count` workers. `out` replaces standard output when given (tests).
    static PlatformResult<std::unique_ptr<RunReport>> create(
        const RunConfig& config, std::size_t worker_count,
        std::unique_ptr<TerminalWriter> out = nullptr);
    ~RunReport() override;

    PlatformResult<void> filtered_out(std::uint64_t count) override;
    PlatformResult<void> run_start(std::uint64_t count, std::optional<std::uint64_t> seed) override;
    PlatformResult<void> case_start(const CaseDescriptor& descriptor) override;
    PlatformResult<void> case_slow(const CaseDescriptor& descriptor) override;
    PlatformResult<void> case_result(CompletedCase completed) override;
    /// Records the elapsed time and writes the end; true when nothing failed.
    PlatformResult<bool> run_finish(std::chrono::nanoseconds elapsed);

    const RunTally& tally() const { return tally_; }

  private:
    RunReport() = default;
    std::unique_ptr<TerminalWriter> out_;
    std::unique_ptr<ReportFormatter> formatter_;
    std::unique_ptr<LogFile> log_;
    RunTally tally_;
};

/// The listing loop over the selected cases. `out` replaces standard output when given.
PlatformResult<void> list_selected_cases(const RunConfig& config,
                                         std::span<const CaseDescriptor> selected,
                                         std::unique_ptr<TerminalWriter> out = nullptr);

}  // namespace caserun
