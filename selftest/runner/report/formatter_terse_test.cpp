/*
 * Feeds results into a complete report set to the terse format and compares everything it writes,
 * including the failure sections and the summary. A pass adds `.` and an ignored case `i` to the
 * current line, while a failure takes a line of its own with the case name. A marker such as `
 * 2/3` closes a line of short results; it gives the results so far against the total passed to
 * `run_start`. The report keeps these counts itself, so the order and number of `case_result`
 * calls shape the expected text.
 */
#include "runner/report/formatter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "selftest/runner/report/report_test_cases.h"

namespace caserun {
namespace {

using std::chrono::milliseconds;
using namespace caserun::testing;

// The marker says 2/3, not 3/3, because it closes the line before the failure is written and
// counts only the two passes.
TEST(TerseReport, FailureAfterTwoDotsClosesTheLineWithTheMarker) {
    RunConfig config = plain_config(OutputFormat::terse);
    config.time_limits = TimeLimits{};  // terse never shows times, even when measured
    std::string record;
    auto report = make_report(config, 1, record);
    ASSERT_TRUE(report);
    ASSERT_TRUE(report->run_start(3, std::nullopt));
    // Starting a case leaves no trace in the expected text; a dot appears only once its result is
    // in.
    ASSERT_TRUE(report->case_start(case_alpha));
    ASSERT_TRUE(
        report->case_result(completed(case_alpha, CaseResult::Kind::ok, "", "", milliseconds(3))));
    ASSERT_TRUE(report->case_start(case_beta));
    ASSERT_TRUE(report->case_result(completed(case_beta, CaseResult::Kind::ok)));
    ASSERT_TRUE(report->case_start(case_gamma));
    ASSERT_TRUE(report->case_result(
        completed(case_gamma, CaseResult::Kind::failed, "boom\n", "", milliseconds(2000))));
    auto finished = report->run_finish(milliseconds(534));
    ASSERT_TRUE(finished);
    // `finished` holds two answers: whether the report could be written, checked just above, and
    // whether the run passed, which is false here because gamma failed.
    EXPECT_FALSE(finished.value());
    EXPECT_EQ(record,
              "\nrunning 3 tests\n"
              ".. 2/3\n"
              "gamma --- FAILED\n"
              "\nfailures:\n"
              "\n"
              "---- gamma stdout ----\nboom\n\n"
              "\nfailures:\n"
              "    gamma\n"
              "\ntest result: FAILED. 2 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out; "
              "finished in 0.53s\n\n");
}

// With no short results on the line there is nothing to close, so the failure is written at once
// with no ` 0/2` before it.
TEST(TerseReport, FirstResultFailingWritesNoMarker) {
    std::string record;
    auto report = make_report(plain_config(OutputFormat::terse), 2, record);
    ASSERT_TRUE(report);
    ASSERT_TRUE(report->run_start(2, std::nullopt));
    // The output is empty, so the failure section shows just the message, after `note: `.
    ASSERT_TRUE(report->case_result(completed(case_alpha, CaseResult::Kind::failed_with_message, "",
                                              "panicked after reporting success")));
    ASSERT_TRUE(report->case_result(completed(case_beta, CaseResult::Kind::ok)));
    ASSERT_TRUE(report->run_finish(milliseconds(5)));
    // The dot after the failure opens a new line that no marker closes. The line feed in front of
    // `failures:` ends it, so no blank line appears there as it does in the other summaries.
    EXPECT_EQ(record,
              "\nrunning 2 tests\n"
              "alpha --- FAILED\n"
              "."
              "\nfailures:\n"
              "\n"
              "---- alpha stdout ----\nnote: panicked after reporting success\n"
              "\nfailures:\n"
              "    alpha\n"
              "\ntest result: FAILED. 1 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out; "
              "finished in 0.00s\n\n");
}

TEST(TerseReport, MarkerAfterEightySevenResultsAndBeforeAFailure) {
    std::string record;
    auto report = make_report(plain_config(OutputFormat::terse), 8, record);
    ASSERT_TRUE(report);
    ASSERT_TRUE(report->run_start(90, std::nullopt));
    // The same descriptor is reported 87 times: progress counts results, not distinct names.
    for (int i = 0; i < 87; ++i) {
        ASSERT_TRUE(report->case_result(completed(case_alpha, CaseResult::Kind::ok)));
    }
    ASSERT_TRUE(report->case_result(completed(case_skipped, CaseResult::Kind::ignored)));
    ASSERT_TRUE(report->case_result(completed(case_beta, CaseResult::Kind::failed_time_limit)));
    ASSERT_TRUE(report->case_result(completed(case_alpha, CaseResult::Kind::ok)));
    // The count carries on over line breaks, from 87 to 88 with the `i`. The last dot stays open
    // because the record is compared without a `run_finish`.
    EXPECT_EQ(record, "\nrunning 90 tests\n" + std::string(87, '.') + " 87/90\n" + "i 88/90\n" +
                          "beta --- FAILED\n" + ".");
}

// A time limit failure counts in the summary as `1 failed`, but neither its name nor its output
// "slow" is listed, which leaves both `failures:` headings with nothing below them.
TEST(TerseReport, OnlyTimeLimitFailuresLeaveAnEmptyFailuresSection) {
    std::string record;
    auto report = make_report(plain_config(OutputFormat::terse), 1, record);
    ASSERT_TRUE(report);
    ASSERT_TRUE(report->run_start(1, std::nullopt));
    ASSERT_TRUE(
        report->case_result(completed(case_gamma, CaseResult::Kind::failed_time_limit, "slow\n")));
    ASSERT_TRUE(report->run_finish(milliseconds(1500)));
    EXPECT_EQ(record,
              "\nrunning 1 test\n"
              "gamma --- FAILED\n"
              "\nfailures:\n"
              "\nfailures:\n"
              "\ntest result: FAILED. 0 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out; "
              "finished in 1.50s\n\n");
}

TEST(TerseReport, ColouredShortResults) {
    RunConfig config = plain_config(OutputFormat::terse);
    config.color = ColorChoice::always;
    std::string record;
    auto report = make_report(config, 2, record, RecordingWriter::Options().as_terminal());
    ASSERT_TRUE(report);
    ASSERT_TRUE(report->run_start(3, std::nullopt));
    ASSERT_TRUE(report->case_result(completed(case_alpha, CaseResult::Kind::ok)));
    ASSERT_TRUE(report->case_result(completed(case_skipped, CaseResult::Kind::ignored)));
    ASSERT_TRUE(report->case_result(completed(case_beta, CaseResult::Kind::failed)));
    // The dot and the `i` are coloured one by one, and the marker and the failed case's name stay
    // outside the colour.
    EXPECT_EQ(record,
              "\nrunning 3 tests\n"
              "[fg 2].[reset][fg 3]i[reset] 2/3\n"
              "beta --- [fg 1]FAILED[reset]\n");
}

// No `run_start` is called, so the slow line is the whole record; `case_start` adds nothing to it.
TEST(TerseReport, SlowCaseLineAsPretty) {
    std::string record;
    auto report = make_report(plain_config(OutputFormat::terse), 2, record);
    ASSERT_TRUE(report);
    ASSERT_TRUE(report->case_start(case_alpha));
    ASSERT_TRUE(report->case_slow(case_alpha));
    EXPECT_EQ(record, "test alpha has been running for over 60 seconds\n");
}

}  // namespace
}  // namespace caserun
