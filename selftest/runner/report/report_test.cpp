#include "runner/report/report.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "runner/terminal/console_terminal.h"
#include "selftest/runner/report/report_test_cases.h"

namespace caserun {
namespace {

using std::chrono::milliseconds;
using namespace caserun::testing;

// One worker, so each case is started and finished before the next. The captured output of passing
// cases is not shown under the plain configuration.
TEST(RunReport, ThreeCasesPassingSerially) {
    std::string record;
    auto report = make_report(plain_config(), 1, record);
    ASSERT_TRUE(report);
    ASSERT_TRUE(report->filtered_out(0));
    ASSERT_TRUE(report->run_start(3, std::nullopt));
    for (const CaseDescriptor* descriptor : {&case_alpha, &case_beta, &case_gamma}) {
        ASSERT_TRUE(report->case_start(*descriptor));
        ASSERT_TRUE(report->case_result(completed(*descriptor, CaseResult::Kind::ok, "quiet\n")));
    }
    auto finished = report->run_finish(milliseconds(534));
    ASSERT_TRUE(finished);
    // The value tells whether the run passed, apart from whether the writing succeeded; a run with
    // failed cases still returns without an error but holds false.
    EXPECT_TRUE(finished.value());
    EXPECT_EQ(record,
              "\nrunning 3 tests\n"
              "test alpha ... ok\n"
              "test beta ... ok\n"
              "test gamma ... ok\n"
              "\ntest result: ok. 3 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; "
              "finished in 0.53s\n\n");
}

// With no cases there are no sections, only the start line and the summary, and the run counts as
// passed. The filtered count given before run_start appears only in the summary.
TEST(RunReport, NothingSelectedStillSummarises) {
    std::string record;
    auto report = make_report(plain_config(), 4, record);
    ASSERT_TRUE(report);
    ASSERT_TRUE(report->filtered_out(3));
    ASSERT_TRUE(report->run_start(0, std::nullopt));
    auto finished = report->run_finish(std::chrono::nanoseconds(4'999'999));
    ASSERT_TRUE(finished);
    EXPECT_TRUE(finished.value());
    EXPECT_EQ(record,
              "\nrunning 0 tests\n"
              "\ntest result: ok. 0 passed; 0 failed; 0 ignored; 0 measured; 3 filtered out; "
              "finished in 0.00s\n\n");
}

// One run_start call and the exact line it must give.
struct StartCase {
    std::uint64_t count;
    std::optional<std::uint64_t> seed;
    std::string expected;
};

TEST(RunReport, RunStartLineInBothConsoleFormats) {
    // Only a count of 1 takes the singular, so 0 reads as "0 tests". A seed of 0 is printed as
    // well, since the presence of the optional decides and not its value; the last row is the
    // largest 64-bit seed.
    const StartCase cases[] = {
        {1, std::nullopt, "\nrunning 1 test\n"},
        {0, std::nullopt, "\nrunning 0 tests\n"},
        {2, 0, "\nrunning 2 tests (shuffle seed: 0)\n"},
        {1, 18446744073709551615u, "\nrunning 1 test (shuffle seed: 18446744073709551615)\n"},
    };
    for (const OutputFormat format : {OutputFormat::pretty, OutputFormat::terse}) {
        for (const StartCase& c : cases) {
            std::string record;
            auto report = make_report(plain_config(format), 1, record);
            ASSERT_TRUE(report);
            ASSERT_TRUE(report->run_start(c.count, c.seed));
            EXPECT_EQ(record, c.expected);
        }
    }
}

// With four workers the starts print nothing and each full line comes with its result, so the
// lines follow completion order. The detail blocks keep that order too, while the list of names is
// sorted: gamma, alpha, beta becomes alpha, beta, gamma.
TEST(RunReport, FailureSectionShowsBlocksInCompletionOrderAndSortedNames) {
    std::string record;
    auto report = make_report(plain_config(), 4, record);
    ASSERT_TRUE(report);
    ASSERT_TRUE(report->run_start(4, std::nullopt));
    for (const CaseDescriptor* descriptor : {&case_gamma, &case_alpha, &case_beta, &case_unit}) {
        ASSERT_TRUE(report->case_start(*descriptor));
    }
    // The byte 0xFF is never valid in UTF-8 and is shown as the replacement character, whose
    // encoding is EF BF BD.
    ASSERT_TRUE(
        report->case_result(completed(case_gamma, CaseResult::Kind::failed, "bad \xff byte\n")));
    ASSERT_TRUE(report->case_result(completed(case_alpha, CaseResult::Kind::failed)));
    // The message of this kind is added to the output as a "note: " line, so it shows up in the
    // case's detail block.
    ASSERT_TRUE(report->case_result(completed(case_beta, CaseResult::Kind::failed_with_message,
                                              "beta out\n", "panicked after reporting success")));
    ASSERT_TRUE(report->case_result(completed(case_unit, CaseResult::Kind::ok, "not shown\n")));
    // The time is cut and not rounded: 999.996 s must read 999.99s, where rounding would give
    // 1000.00s.
    auto finished = report->run_finish(milliseconds(999'996));
    ASSERT_TRUE(finished);
    EXPECT_FALSE(finished.value());
    // Alpha failed without output, so it has no block but is still named. A block ends with one
    // added newline whatever the output ends with, which is why gamma's, ending in a newline
    // already, is followed by an empty line.
    EXPECT_EQ(record,
              "\nrunning 4 tests\n"
              "test gamma ... FAILED\n"
              "test alpha ... FAILED\n"
              "test beta ... FAILED\n"
              "test unit_case ... ok\n"
              "\nfailures:\n"
              "\n"
              "---- gamma stdout ----\nbad \xEF\xBF\xBD byte\n\n"
              "---- beta stdout ----\nbeta out\nnote: panicked after reporting success\n"
              "\nfailures:\n"
              "    alpha\n"
              "    beta\n"
              "    gamma\n"
              "\ntest result: FAILED. 1 passed; 3 failed; 0 ignored; 0 measured; 0 filtered out; "
              "finished in 999.99s\n\n");
}

// Without captured output the first heading stays, with no blocks under it, and the second heading
// with the sorted names follows directly.
TEST(RunReport, FailuresWithoutOutputAreOnlyNamed) {
    std::string record;
    auto report = make_report(plain_config(), 2, record);
    ASSERT_TRUE(report);
    ASSERT_TRUE(report->run_start(2, std::nullopt));
    ASSERT_TRUE(report->case_result(completed(case_beta, CaseResult::Kind::failed)));
    ASSERT_TRUE(report->case_result(completed(case_alpha, CaseResult::Kind::failed)));
    ASSERT_TRUE(report->run_finish(milliseconds(20)));
    EXPECT_EQ(record,
              "\nrunning 2 tests\n"
              "test beta ... FAILED\n"
              "test alpha ... FAILED\n"
              "\nfailures:\n"
              "\nfailures:\n"
              "    alpha\n"
              "    beta\n"
              "\ntest result: FAILED. 0 passed; 2 failed; 0 ignored; 0 measured; 0 filtered out; "
              "finished in 0.02s\n\n");
}

// Sections come in a fixed order, successes before time limit failures. The time limit failure has
// its own section, so there is no ordinary failures section here, yet it counts as failed and
// makes the run fail.
TEST(RunReport, ShownSuccessesAndTimeLimitFailures) {
    RunConfig config = plain_config();
    config.show_output = true;
    std::string record;
    auto report = make_report(config, 3, record);
    ASSERT_TRUE(report);
    ASSERT_TRUE(report->filtered_out(1));
    ASSERT_TRUE(report->run_start(4, std::nullopt));
    // Beta passes without output, so it is named among the successes but gets no block.
    ASSERT_TRUE(report->case_result(completed(case_beta, CaseResult::Kind::ok)));
    ASSERT_TRUE(report->case_result(completed(case_alpha, CaseResult::Kind::ok, "a says hi\n")));
    ASSERT_TRUE(
        report->case_result(completed(case_gamma, CaseResult::Kind::failed_time_limit, "slow")));
    // An ignored case shows in its result line and in the summary count, but in no section.
    ASSERT_TRUE(report->case_result(completed(case_skipped, CaseResult::Kind::ignored)));
    ASSERT_TRUE(report->run_finish(milliseconds(1)));
    EXPECT_EQ(record,
              "\nrunning 4 tests\n"
              "test beta ... ok\n"
              "test alpha ... ok\n"
              "test gamma ... FAILED (time limit exceeded)\n"
              "test skipped ... ignored\n"
              "\nsuccesses:\n"
              "\n"
              "---- alpha stdout ----\na says hi\n\n"
              "\nsuccesses:\n"
              "    alpha\n"
              "    beta\n"
              "\nfailures (time limit exceeded):\n"
              "\n"
              "---- gamma stdout ----\nslow\n"
              "\nfailures (time limit exceeded):\n"
              "    gamma\n"
              "\ntest result: FAILED. 2 passed; 1 failed; 1 ignored; 0 measured; 1 filtered out; "
              "finished in 0.00s\n\n");
}

// Stops before run_finish to look at the tally as the results left it.
TEST(RunReport, TallyCountsEveryResultKind) {
    std::string record;
    auto report = make_report(plain_config(), 2, record);
    ASSERT_TRUE(report);
    ASSERT_TRUE(report->filtered_out(7));
    ASSERT_TRUE(report->run_start(5, std::nullopt));
    ASSERT_TRUE(report->case_result(completed(case_alpha, CaseResult::Kind::ok, "a")));
    ASSERT_TRUE(report->case_result(completed(case_beta, CaseResult::Kind::failed, "b")));
    ASSERT_TRUE(
        report->case_result(completed(case_gamma, CaseResult::Kind::failed_with_message, "", "m")));
    ASSERT_TRUE(report->case_result(completed(case_skipped, CaseResult::Kind::ignored)));
    ASSERT_TRUE(
        report->case_result(completed(case_unit, CaseResult::Kind::failed_time_limit, "u")));
    const RunTally& tally = report->tally();
    // The total is the number given to run_start, not a sum over results, and the filtered cases
    // are not part of it.
    EXPECT_EQ(tally.total, 5u);
    EXPECT_EQ(tally.filtered_out_count, 7u);
    EXPECT_EQ(tally.passed_count, 1u);
    // Three kinds add to this count, but only failed and failed_with_message go into failures; the
    // time limit case is kept in its own list, giving 2 + 1 = 3.
    EXPECT_EQ(tally.failed_count, 3u);
    EXPECT_EQ(tally.ignored_count, 1u);
    // Successes are kept with their output even though this configuration does not print them.
    ASSERT_EQ(tally.successes.size(), 1u);
    EXPECT_EQ(tally.successes[0].output, "a");
    ASSERT_EQ(tally.failures.size(), 2u);
    // Compares addresses: the tally must refer to the very descriptor passed in with the result.
    EXPECT_EQ(tally.failures[0].descriptor, &case_beta);
    EXPECT_EQ(tally.failures[0].output, "b");
    // With no captured output the note stands alone, without a leading newline.
    EXPECT_EQ(tally.failures[1].output, "note: m");
    ASSERT_EQ(tally.time_limit_failures.size(), 1u);
    EXPECT_EQ(tally.time_limit_failures[0].descriptor, &case_unit);
    // The elapsed time has no value until the run is finished.
    EXPECT_FALSE(tally.elapsed.has_value());
}

// One colour choice with the capture setting, and whether the report must then use colour.
struct ColourCase {
    ColorChoice choice;
    bool no_capture;
    bool expect_colour;
};

TEST(RunReport, ColourFlagFollowsTheChoice) {
    // The first three rows show that an explicit choice wins over everything else. For auto_,
    // no_capture turns colour off, and otherwise the standard output of the test process decides,
    // so the last expectation is worked out when the test runs and may differ between a terminal
    // and a pipe.
    const ColourCase cases[] = {
        {ColorChoice::always, false, true},
        {ColorChoice::always, true, true},
        {ColorChoice::never, false, false},
        {ColorChoice::auto_, true, false},
        {ColorChoice::auto_, false, stdout_is_terminal()},
    };
    for (const ColourCase& c : cases) {
        RunConfig config = plain_config();
        config.color = c.choice;
        config.no_capture = c.no_capture;
        std::string record;
        // The writer claims to be a terminal in every row, so the configuration alone makes the
        // difference in the expected text.
        auto report = make_report(config, 2, record, RecordingWriter::Options().as_terminal());
        ASSERT_TRUE(report);
        ASSERT_TRUE(report->run_start(1, std::nullopt));
        ASSERT_TRUE(report->case_result(completed(case_alpha, CaseResult::Kind::failed)));
        ASSERT_TRUE(report->run_finish(milliseconds(10)));
        // Only the status words are wrapped in colour; names, headings and counts stay plain.
        const std::string coloured =
            "\nrunning 1 test\n"
            "test alpha ... [fg 1]FAILED[reset]\n"
            "\nfailures:\n"
            "\nfailures:\n"
            "    alpha\n"
            "\ntest result: [fg 1]FAILED[reset]. 0 passed; 1 failed; 0 ignored; 0 measured; "
            "0 filtered out; finished in 0.01s\n\n";
        const std::string plain =
            "\nrunning 1 test\n"
            "test alpha ... FAILED\n"
            "\nfailures:\n"
            "\nfailures:\n"
            "    alpha\n"
            "\ntest result: FAILED. 0 passed; 1 failed; 0 ignored; 0 measured; "
            "0 filtered out; finished in 0.01s\n\n";
        EXPECT_EQ(record, c.expect_colour ? coloured : plain)
            << "choice " << static_cast<int>(c.choice) << ", no_capture " << c.no_capture;
    }
}

// The start and the finish alone are enough here, since a run without failures is reported as ok
// in colour 2, where a failed one uses colour 1.
TEST(RunReport, PassingSummaryWordIsGreen) {
    RunConfig config = plain_config();
    config.color = ColorChoice::always;
    std::string record;
    auto report = make_report(config, 1, record, RecordingWriter::Options().as_terminal());
    ASSERT_TRUE(report);
    ASSERT_TRUE(report->run_start(0, std::nullopt));
    ASSERT_TRUE(report->run_finish(milliseconds(0)));
    EXPECT_EQ(record,
              "\nrunning 0 tests\n"
              "\ntest result: [fg 2]ok[reset]. 0 passed; 0 failed; 0 ignored; 0 measured; "
              "0 filtered out; finished in 0.00s\n\n");
}

// The time follows the result word in seconds with three decimals, so 12'000'400 ns reads
// <0.012s>. The ignored case carries no time and its line ends at the word. The record is compared
// without run_finish, as the result lines are complete by then.
TEST(RunReport, PrettyShowsTimesOnlyWhenTheyAreMeasured) {
    RunConfig config = plain_config();
    config.time_limits = TimeLimits{};
    std::string record;
    auto report = make_report(config, 1, record);
    ASSERT_TRUE(report);
    ASSERT_TRUE(report->run_start(2, std::nullopt));
    ASSERT_TRUE(report->case_start(case_alpha));
    ASSERT_TRUE(report->case_result(
        completed(case_alpha, CaseResult::Kind::ok, "", "", std::chrono::nanoseconds(12'000'400))));
    ASSERT_TRUE(report->case_start(case_skipped));
    ASSERT_TRUE(report->case_result(completed(case_skipped, CaseResult::Kind::ignored)));
    EXPECT_EQ(record, "\nrunning 2 tests\ntest alpha ... ok <0.012s>\ntest skipped ... ignored\n");
}

}  // namespace
}  // namespace caserun
