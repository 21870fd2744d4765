/*
 * Prints one character for each passing or ignored case and a full line for each failing one.
 * Short results build up a row until it is full or a failure interrupts it; either way a marker
 * with the finished and total counts closes the row. `run_start` must come first, because it
 * stores the total those markers show. The running count spans the whole run, while the column
 * restarts after each marker.
 */
#include "runner/report/formatter.h"

#include "runner/report/console_helpers.h"
#include "runner/report/run_summary.h"

namespace caserun {
namespace {

// A line holds this many result characters before the progress marker closes it.
constexpr std::uint64_t results_per_line = 87;

class TerseFormatter final : public ReportFormatter {
  public:
    TerseFormatter(TerminalWriter& out, const FormatterOptions& options)
        : out_(out), colour_(options.colour) {}

    PlatformResult<void> discovery_start() override { return {}; }

    PlatformResult<void> case_discovered(const CaseDescriptor& descriptor) override {
        return write_plain(out_, discovered_line(descriptor.name));
    }

    PlatformResult<void> discovery_finish(const DiscoveryCounts&) override { return {}; }

    PlatformResult<void> run_start(std::uint64_t count,
                                   std::optional<std::uint64_t> shuffle_seed) override {
        run_total_ = count;
        return write_plain(out_, run_start_line(count, shuffle_seed));
    }

    PlatformResult<void> case_start(const CaseDescriptor&) override { return {}; }

    PlatformResult<void> case_slow(const CaseDescriptor& descriptor) override {
        return write_plain(out_, slow_case_line(descriptor.name));
    }

    // Passing and ignored cases return from inside the switch; the failing kinds break out of it
    // to the full-line form below. The time and the captured output are not used.
    PlatformResult<void> case_result(const CaseDescriptor& descriptor, const CaseResult& result,
                                     std::optional<std::chrono::nanoseconds>, std::string_view,
                                     const RunTally&) override {
        switch (result.kind) {
            case CaseResult::Kind::ok:
                return write_short_result(".", colour_green);
            case CaseResult::Kind::ignored:
                return write_short_result("i", colour_yellow);
            case CaseResult::Kind::failed:
            case CaseResult::Kind::failed_with_message:
            case CaseResult::Kind::failed_time_limit:
                break;
        }
        // Closes a partly filled row so the failing name starts on a fresh line. The count is
        // raised afterwards, so the marker covers only earlier results: three passes out of 10 and
        // then a failure give "... 3/10", then the failure line.
        if (column_ != 0) {
            if (auto written = write_progress_marker(); !written)
                return written;
        }
        ++result_count_;
        if (auto written = write_plain(out_, std::string(descriptor.name) + " --- "); !written) {
            return written;
        }
        if (auto written = write_coloured(out_, colour_, "FAILED", colour_red); !written) {
            return written;
        }
        return write_plain(out_, "\n");
    }

    PlatformResult<bool> run_finish(const RunTally& tally) override {
        return write_run_finish(out_, colour_, FailureSections::failures_only, tally);
    }

  private:
    // Counts the mark only after it has been written, then closes the row if it is full.
    PlatformResult<void> write_short_result(std::string_view mark, int colour) {
        if (auto written = write_coloured(out_, colour_, mark, colour); !written)
            return written;
        ++result_count_;
        ++column_;
        // The marker sets the column back to 0, so this holds at the 87th mark: 87 % 88 is 87,
        // while 86 % 88 is 86.
        if (column_ % (results_per_line + 1) == results_per_line)
            return write_progress_marker();
        return {};
    }

    PlatformResult<void> write_progress_marker() {
        auto written = write_plain(
            out_, " " + std::to_string(result_count_) + "/" + std::to_string(run_total_) + "\n");
        // The column is reset even when the write failed; the error is still handed to the caller.
        column_ = 0;
        return written;
    }

    TerminalWriter& out_;
    bool colour_;
    // Results finished so far, failures included, over the whole run.
    std::uint64_t result_count_ = 0;
    // Short marks in the current row; zero means there is no open row to close.
    std::uint64_t column_ = 0;
    std::uint64_t run_total_ = 0;
};

}  // namespace

std::unique_ptr<ReportFormatter> make_terse_formatter(TerminalWriter& out,
                                                      const FormatterOptions& options) {
    return std::make_unique<TerseFormatter>(out, options);
}

}  // namespace caserun
