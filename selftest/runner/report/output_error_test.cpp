// An output error ends the operation at once: nothing after the failing step is written, and
// the event handling stops with that error.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "runner/report/report.h"
#include "selftest/runner/report/report_test_cases.h"

namespace caserun {
namespace {

using std::chrono::milliseconds;
using namespace caserun::testing;

// A run with colour, sections and every kind of line, as a list of report calls.
std::vector<std::function<PlatformResult<void>(RunReport&)>> scripted_run() {
    using Step = std::function<PlatformResult<void>(RunReport&)>;
    // run_finish returns a result carrying a bool, while a step returns one without a value, so
    // this adapter passes on the error and drops the bool. The explicit return type is needed
    // because the two return statements have different types.
    auto finish = [](RunReport& report) -> PlatformResult<void> {
        auto finished = report.run_finish(milliseconds(20));
        if (!finished)
            return err(std::move(finished).error());
        return {};
    };
    return {
        [](RunReport& r) { return r.run_start(4, 7); },
        [](RunReport& r) { return r.case_start(case_alpha); },
        [](RunReport& r) { return r.case_slow(case_alpha); },
        [](RunReport& r) {
            return r.case_result(completed(case_alpha, CaseResult::Kind::ok, "a\n"));
        },
        [](RunReport& r) {
            return r.case_result(completed(case_skipped, CaseResult::Kind::ignored));
        },
        [](RunReport& r) {
            return r.case_result(completed(case_beta, CaseResult::Kind::failed, "b\n"));
        },
        [](RunReport& r) {
            return r.case_result(completed(case_gamma, CaseResult::Kind::failed_time_limit, "g\n",
                                           "", milliseconds(1200)));
        },
        Step(finish),
    };
}

// Runs the script once without failures to record its output operations, then once more per
// operation with that one refused. The text left by each failing run must be exactly the
// operations before the refused one, and the error must be the writer's own. Format and worker
// count together choose which form of the output is tried.
void expect_every_failure_point_stops_cleanly(OutputFormat format, std::size_t workers) {
    RunConfig config = plain_config(format);
    config.color = ColorChoice::always;
    config.show_output = true;
    config.time_limits = TimeLimits{};
    const auto steps = scripted_run();

    std::vector<std::string> operations;
    {
        std::string record;
        // The terminal and flush-marking options must match those of the failing runs below, or
        // operation numbers and recorded text would no longer line up.
        auto report = make_report(
            config, workers, record,
            RecordingWriter::Options().as_terminal().marking_flushes().recording_steps(operations));
        ASSERT_TRUE(report);
        for (const auto& step : steps)
            ASSERT_TRUE(step(*report));
    }
    // Guards the loop below, which would prove little or nothing over a short or empty list.
    ASSERT_GT(operations.size(), 40u);

    // Operations are counted from 1, and each round needs a new report and record because the
    // previous round stopped midway.
    for (std::size_t fail_at = 1; fail_at <= operations.size(); ++fail_at) {
        std::string record;
        auto report = make_report(
            config, workers, record,
            RecordingWriter::Options().as_terminal().marking_flushes().failing_at(fail_at));
        ASSERT_TRUE(report);
        bool stopped = false;
        for (const auto& step : steps) {
            auto done = step(*report);
            if (!done) {
                EXPECT_EQ(done.error().debug_text(), RecordingWriter::refusal().debug_text());
                stopped = true;
                // No further step is called, so any extra text in the record can only come from
                // the call that failed.
                break;
            }
        }
        std::string expected;
        // Joins the operations before the refused one: for fail_at 3 these are operations[0] and
        // operations[1], for fail_at 1 there are none.
        for (std::size_t i = 0; i + 1 < fail_at; ++i)
            expected += operations[i];
        EXPECT_TRUE(stopped) << "operation " << fail_at;
        EXPECT_EQ(record, expected) << "operation " << fail_at;
    }
}

TEST(OutputError, PrettySerialStopsAtEveryFailurePoint) {
    expect_every_failure_point_stops_cleanly(OutputFormat::pretty, 1);
}

TEST(OutputError, PrettyParallelStopsAtEveryFailurePoint) {
    expect_every_failure_point_stops_cleanly(OutputFormat::pretty, 4);
}

TEST(OutputError, TerseStopsAtEveryFailurePoint) {
    expect_every_failure_point_stops_cleanly(OutputFormat::terse, 4);
}

TEST(OutputError, FailedResultIsNotCounted) {
    std::string record;
    // Operation 1 is the name fragment of the parallel form.
    auto report = make_report(plain_config(), 2, record, RecordingWriter::Options().failing_at(1));
    ASSERT_TRUE(report);
    ASSERT_FALSE(report->case_result(completed(case_alpha, CaseResult::Kind::ok)));
    // The tally changes only after the result has been written, so a refused write leaves both the
    // count and the list of successes untouched.
    EXPECT_EQ(report->tally().passed_count, 0u);
    EXPECT_TRUE(report->tally().successes.empty());
}

}  // namespace
}  // namespace caserun
