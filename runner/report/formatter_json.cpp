// The "json" format: one object per line for every step of a run or a listing.

#include "runner/report/formatter.h"

#include "base/utf8.h"
#include "runner/report/json_text.h"

namespace caserun {

namespace {

// Folds the result kinds into three event words. The three failed kinds share "failed";
// `case_result` tells them apart by the extra "message" or "reason" key.
std::string_view event_of(CaseResult::Kind kind) {
    switch (kind) {
        case CaseResult::Kind::ok:
            return "ok";
        case CaseResult::Kind::ignored:
            return "ignored";
        case CaseResult::Kind::failed:
        case CaseResult::Kind::failed_with_message:
        case CaseResult::Kind::failed_time_limit:
            return "failed";
    }
    return "failed";
}

// Each step builds one `JsonLine` and passes it to `emit`. The formatter keeps no state between
// calls beyond the writer reference, so totals come from the caller's counts and tally.
class JsonFormatter final : public ReportFormatter {
  public:
    explicit JsonFormatter(TerminalWriter& out) : out_(out) {}

    PlatformResult<void> discovery_start() override {
        // The temporary `JsonLine` lives until the end of the full expression, so the chained
        // calls can hand it to `emit` by reference.
        return emit(JsonLine().string("type", "suite").string("event", "discovery"));
    }

    // Every key is written for each case: without an ignore message, "ignore_message" is an empty
    // string rather than left out.
    PlatformResult<void> case_discovered(const CaseDescriptor& descriptor) override {
        return emit(JsonLine()
                        .string("type", "test")
                        .string("event", "discovered")
                        .string("name", descriptor.name)
                        .boolean("ignore", descriptor.ignore)
                        .string("ignore_message", descriptor.ignore_message.value_or(""))
                        .string("source_path", descriptor.source_path)
                        .integer("start_line", descriptor.start_line)
                        .integer("start_col", descriptor.start_col)
                        .integer("end_line", descriptor.end_line)
                        .integer("end_col", descriptor.end_col));
    }

    // "tests" and "total" carry the same number and "benchmarks" is fixed at 0. With 5 entries of
    // which 2 are ignored, the line says tests 5, total 5, ignored 2; ignored entries are not
    // subtracted.
    PlatformResult<void> discovery_finish(const DiscoveryCounts& counts) override {
        return emit(JsonLine()
                        .string("type", "suite")
                        .string("event", "completed")
                        .integer("tests", counts.entries)
                        .integer("benchmarks", 0)
                        .integer("total", counts.entries)
                        .integer("ignored", counts.ignored));
    }

    PlatformResult<void> run_start(std::uint64_t count,
                                   std::optional<std::uint64_t> shuffle_seed) override {
        JsonLine line;
        line.string("type", "suite").string("event", "started").integer("test_count", count);
        // The key is left out when there is no seed, so a reader can tell that from a seed of 0.
        if (shuffle_seed)
            line.integer("shuffle_seed", *shuffle_seed);
        return emit(line);
    }

    PlatformResult<void> case_start(const CaseDescriptor& descriptor) override {
        return emit(JsonLine()
                        .string("type", "test")
                        .string("event", "started")
                        .string("name", descriptor.name));
    }

    // The "timeout" event reports a slow case and carries no verdict; a case that breaks its time
    // limit is instead reported as "failed" by `case_result`.
    PlatformResult<void> case_slow(const CaseDescriptor& descriptor) override {
        return emit(JsonLine()
                        .string("type", "test")
                        .string("event", "timeout")
                        .string("name", descriptor.name));
    }

    // Builds one line from the fixed keys, then adds optional ones: the time if measured, the
    // output if wanted, and a detail for two of the failure kinds.
    PlatformResult<void> case_result(const CaseDescriptor& descriptor, const CaseResult& result,
                                     std::optional<std::chrono::nanoseconds> exec_time,
                                     std::string_view output, const RunTally& tally) override {
        JsonLine line;
        line.string("type", "test")
            .string("name", descriptor.name)
            .string("event", event_of(result.kind));
        if (exec_time)
            line.real("exec_time", seconds_of(*exec_time));
        // Output of a case that is not ok is included whenever there is some; a passing case needs
        // `show_output` as well. So an ok case that printed "hi" gets no "stdout" key while
        // `show_output` is false.
        if (!output.empty() && (result.kind != CaseResult::Kind::ok || tally.show_output)) {
            // Captured output is raw bytes and may not be valid UTF-8, so it is repaired before it
            // goes into the JSON string.
            line.string("stdout", decode_utf8_lossy(output));
        }
        // A plain `failed` result matches neither branch and gets no detail key.
        if (result.kind == CaseResult::Kind::failed_with_message) {
            // The message often quotes what a tool printed, so it gets the same repair as the
            // output: an invalid byte must not make the line unreadable as JSON.
            line.string("message", decode_utf8_lossy(result.message));
        } else if (result.kind == CaseResult::Kind::failed_time_limit) {
            line.string("reason", "time limit exceeded");
        }
        return emit(line);
    }

    PlatformResult<bool> run_finish(const RunTally& tally) override {
        // Only the failed count decides: 3 passed, 0 failed and 2 ignored gives "ok" and returns
        // true, as does a run with no cases at all.
        const bool passed = tally.failed_count == 0;
        JsonLine line;
        line.string("type", "suite")
            .string("event", passed ? "ok" : "failed")
            .integer("passed", tally.passed_count)
            .integer("failed", tally.failed_count)
            .integer("ignored", tally.ignored_count)
            .integer("measured", 0)
            .integer("filtered_out", tally.filtered_out_count);
        // The total time is written only when the tally holds one.
        if (tally.elapsed)
            line.real("exec_time", seconds_of(*tally.elapsed));
        // `emit` yields a result without a value while this method returns a bool, so the error is
        // moved into a new result. The verdict is returned only once the line was written.
        if (auto written = emit(line); !written)
            return err(std::move(written).error());
        return passed;
    }

  private:
    // One write per event and no flush: a line never interleaves with other writes.
    PlatformResult<void> emit(JsonLine& line) { return out_.write(std::move(line).finish()); }

    // Held by reference and not owned, so the writer must outlive the formatter.
    TerminalWriter& out_;
};

}  // namespace

std::unique_ptr<ReportFormatter> make_json_formatter(TerminalWriter& out) {
    return std::make_unique<JsonFormatter>(out);
}

}  // namespace caserun
