/*
 * Writes the human-readable console report as the run loop calls it, building each case's line
 * from separately flushed fragments: name, result word, optional time, line feed. Whether cases
 * run in parallel decides which call writes the name, so `case_start` and `case_result` must agree
 * on `multi_threaded`. The first failed write ends the call and its error is returned. The closing
 * section is left to `write_run_finish`, which works from the tally.
 */
#include "runner/report/formatter.h"

#include "runner/report/console_helpers.h"
#include "runner/report/duration_text.h"
#include "runner/report/run_summary.h"

namespace caserun {
namespace {

class PrettyFormatter final : public ReportFormatter {
  public:
    PrettyFormatter(TerminalWriter& out, const FormatterOptions& options)
        : out_(out), options_(options) {}

    PlatformResult<void> discovery_start() override { return {}; }

    PlatformResult<void> case_discovered(const CaseDescriptor& descriptor) override {
        return write_plain(out_, discovered_line(descriptor.name));
    }

    PlatformResult<void> discovery_finish(const DiscoveryCounts& counts) override {
        // The blank line separates the entries from the totals, so an empty listing has none and
        // gives just "0 tests, 0 benchmarks".
        if (counts.entries != 0) {
            if (auto written = write_plain(out_, "\n"); !written)
                return written;
        }
        return write_plain(out_, count_phrase(counts.entries, "test") + ", " +
                                     count_phrase(0, "benchmark") + "\n");
    }

    PlatformResult<void> run_start(std::uint64_t count,
                                   std::optional<std::uint64_t> shuffle_seed) override {
        return write_plain(out_, run_start_line(count, shuffle_seed));
    }

    PlatformResult<void> case_start(const CaseDescriptor& descriptor) override {
        // With parallel cases a name written now could be followed by another case's result, so
        // `case_result` writes name and result together.
        if (options_.multi_threaded)
            return {};
        return write_plain(out_, case_name_fragment(descriptor.name));
    }

    PlatformResult<void> case_slow(const CaseDescriptor& descriptor) override {
        return write_plain(out_, slow_case_line(descriptor.name));
    }

    PlatformResult<void> case_result(const CaseDescriptor& descriptor, const CaseResult& result,
                                     std::optional<std::chrono::nanoseconds> exec_time,
                                     std::string_view, const RunTally&) override {
        // Serial runs wrote the name fragment at `case_start`; parallel ones finish out of order.
        if (options_.multi_threaded) {
            if (auto written = write_plain(out_, case_name_fragment(descriptor.name)); !written) {
                return written;
            }
        }
        if (auto written = write_result_word(result); !written)
            return written;
        if (auto written = write_time_suffix(descriptor, exec_time); !written)
            return written;
        // The line feed is its own plain write, which keeps it outside the coloured fragments. A
        // full line reads "test a ... ok <0.012s>".
        return write_plain(out_, "\n");
    }

    PlatformResult<bool> run_finish(const RunTally& tally) override {
        return write_run_finish(out_, options_.colour, FailureSections::non_empty_lists, tally);
    }

  private:
    // Both plain failure kinds share one word, as the message itself is not part of the case line;
    // exceeding the time limit is spelled out.
    PlatformResult<void> write_result_word(const CaseResult& result) {
        switch (result.kind) {
            case CaseResult::Kind::ok:
                return write_coloured(out_, options_.colour, "ok", colour_green);
            case CaseResult::Kind::failed:
            case CaseResult::Kind::failed_with_message:
                return write_coloured(out_, options_.colour, "FAILED", colour_red);
            case CaseResult::Kind::ignored:
                return write_coloured(out_, options_.colour, "ignored", colour_yellow);
            case CaseResult::Kind::failed_time_limit:
                return write_coloured(out_, options_.colour, "FAILED (time limit exceeded)",
                                      colour_red);
        }
        return {};
    }

    PlatformResult<void> write_time_suffix(const CaseDescriptor& descriptor,
                                           std::optional<std::chrono::nanoseconds> exec_time) {
        // Needs both: limits are present only when times are measured, and a single case may still
        // have no time.
        if (!options_.time_limits || !exec_time)
            return {};
        const std::string suffix = " <" + fixed_seconds_text(*exec_time, 3) + ">";
        if (!options_.colour)
            return write_plain(out_, suffix);
        const TimeThreshold& threshold = options_.time_limits->for_kind(descriptor.case_kind);
        // The critical bound is tested first because a time that reaches it normally reaches the
        // warning bound too. With warn at 50 ms and critical at 100 ms, 100 ms is red, 99.9 ms is
        // yellow and shown as "0.099s", and 49 ms is plain.
        if (*exec_time >= threshold.critical) {
            return write_coloured(out_, true, suffix, colour_red);
        }
        if (*exec_time >= threshold.warn) {
            return write_coloured(out_, true, suffix, colour_yellow);
        }
        return write_plain(out_, suffix);
    }

    // Held by reference, so the writer must outlive the formatter; the options are a copy and need
    // not.
    TerminalWriter& out_;
    FormatterOptions options_;
};

}  // namespace

std::unique_ptr<ReportFormatter> make_pretty_formatter(TerminalWriter& out,
                                                       const FormatterOptions& options) {
    return std::make_unique<PrettyFormatter>(out, options);
}

}  // namespace caserun
