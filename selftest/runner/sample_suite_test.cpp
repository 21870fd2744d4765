// The runner end to end: the sample suite's whole standard output, standard error and exit
// status for the runs a user makes. The whole reports are golden files (selftest/golden/
// sample_*.txt); the locations in abort reports name lines of the sample cases file and, for
// exceptions the runner catches itself, of the runner's catching code, with the platform's
// separator.

#include <gtest/gtest.h>

#include "selftest/runner/sample_suite_run.h"
#include "selftest/support/golden.h"

namespace caserun::testing {
namespace {

const std::vector<std::string> serial = {"--test-threads", "1"};

std::vector<std::string> args(std::vector<std::string> first,
                              const std::vector<std::string>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

// Standard output against golden file `out_golden`, standard error against `err`.
void expect_run(const SuiteRun& run, std::uint32_t status, std::string_view out_golden,
                const std::string& err) {
    EXPECT_TRUE(matches_golden(out_golden, run.out));
    EXPECT_EQ(run.err, err);
    EXPECT_EQ(run.status, status);
}

// Both streams against golden files.
void expect_run_goldens(const SuiteRun& run, std::uint32_t status, std::string_view out_golden,
                        std::string_view err_golden) {
    EXPECT_TRUE(matches_golden(out_golden, run.out));
    EXPECT_TRUE(matches_golden(err_golden, run.err));
    EXPECT_EQ(run.status, status);
}

TEST(SampleSuite, EmptyTableRunsZeroCases) {
    expect_run(run_suite("empty_suite", {}), 0, "sample_empty_table", "");
}

TEST(SampleSuite, FilterMatchingNothingRunsZeroCases) {
    expect_run(run_sample(args(serial, {"no_such_case"})), 0, "sample_no_match", "");
}

TEST(SampleSuite, SerialPrettyRunOfThreePassingCases) {
    expect_run(
        run_sample(args(serial, {"--exact", "quick_finisher", "prints_then_passes", "passes"})), 0,
        "sample_serial_pretty", "");
}

TEST(SampleSuite, ParallelRunReportsInCompletionOrder) {
    expect_run(run_sample({"--test-threads", "2", "finisher"}), 0, "sample_parallel_order", "");
}

TEST(SampleSuite, TerseFailureAfterTwoDots) {
    expect_run(run_sample(args(serial, {"-q", "--exact", "passes", "prints_then_passes",
                                        "throws_std_exception"})),
               101, "sample_terse_failure", "");
}

TEST(SampleSuite, FailureSectionShowsOutputReportsAndNotes) {
    // Only the first abort report of the process carries the note; the thread that aborted
    // after its case passed adds the runner's message right after its output.
    expect_run(run_sample(args(serial, {"--exact", "prints_then_fails", "thread_aborts_after_ok",
                                        "fails_with_message", "prints_invalid_utf8", "passes"})),
               101, "sample_failure_section", "");
}

TEST(SampleSuite, BacktraceRequestReplacesTheNoteOnEveryReport) {
    expect_run(run_sample(args(serial, {"--exact", "fails_with_message", "prints_then_fails"}),
                          {{"CASERUN_BACKTRACE", "1"}}),
               101, "sample_backtrace_request", "");
}

TEST(SampleSuite, ShowOutputIncludesWhatChildThreadsPrinted) {
    expect_run(run_sample(args(serial, {"--show-output", "--exact", "thread_prints"})), 0,
               "sample_show_output", "");
}

TEST(SampleSuite, WithoutCaptureOutputAndReportsGoStraightToTheStreams) {
    expect_run_goldens(run_sample(args(serial, {"--no-capture", "--exact", "prints_then_fails"})),
                       101, "sample_no_capture", "sample_no_capture_stderr");
}

TEST(SampleSuite, IgnoredCasesRunOnlyWhenAskedFor) {
    expect_run(run_sample(args(serial, {"--exact", "ignored_case", "passes"})), 0,
               "sample_ignored_skipped", "");
    expect_run(run_sample(args(serial, {"--include-ignored", "--exact", "ignored_case"})), 101,
               "sample_ignored_included", "");
}

TEST(SampleSuite, FailFastStartsNoFurtherCase) {
    expect_run(run_sample(args(serial, {"-Z", "unstable-options", "--fail-fast", "--exact",
                                        "fails_with_message", "passes"})),
               101, "sample_fail_fast", "");
}

TEST(SampleSuite, EnsureTimeFailsPassingCasesAtTheCriticalTime) {
    expect_run(run_sample(args(serial, {"-Z", "unstable-options", "--ensure-time", "--exact",
                                        "fails_with_message", "passes"}),
                          {{"SAMPLE_FIXED_DURATION_MS", "1200"}}),
               101, "sample_ensure_time", "");
}

TEST(SampleSuite, SlowCaseIsNamedOnceInAParallelRun) {
    expect_run(run_sample({"--test-threads", "2", "--exact", "passes"}, {{"SAMPLE_SLOW_MS", "0"}}),
               0, "sample_slow_case", "");
}

TEST(SampleSuite, RefusedThreadsRunCasesOnTheMainThread) {
    expect_run(run_sample({"--test-threads", "2", "--exact", "fails_with_message", "passes"},
                          {{"SAMPLE_FORCE_WOULD_BLOCK", "1"}}),
               101, "sample_refused_threads", "");
}

TEST(SampleSuite, ShuffleSeedFixesTheOrder) {
    // Terse lines show the order; the failure blocks follow it too, as a serial run completes
    // the cases in the order it starts them.
    const struct {
        const char* seed;
        std::string_view golden;
    } rows[] = {
        {"7", "sample_shuffle_seed_7"},
        {"12345", "sample_shuffle_seed_12345"},
    };
    for (const auto& row : rows) {
        expect_run(run_sample(args(serial, {"-Z", "unstable-options", "--shuffle-seed", row.seed,
                                            "-q", "--exact", "passes", "fails_with_message",
                                            "prints_then_passes", "prints_then_fails"})),
                   101, row.golden, "");
    }
}

TEST(SampleSuite, MachineFormatsOfAFixedRun) {
    // Every kind of end in one serial run, as a JSON event stream and as a JUnit document. The
    // JSON stream escapes the `\` of a Windows location, so each platform has its own file.
    const auto run_as = [](const char* format) {
        return run_sample(args(serial, {"-Z", "unstable-options", "--format", format, "--exact",
                                        "passes", "fails_with_message", "prints_then_fails",
                                        "ignored_case", "prints_invalid_utf8"}));
    };
    const SuiteRun json = run_as("json");
    EXPECT_TRUE(matches_platform_golden("sample_format_json", json.out));
    EXPECT_EQ(json.err, "");
    EXPECT_EQ(json.status, 101u);
    expect_run(run_as("junit"), 101, "sample_format_junit", "");
}

TEST(SampleSuite, ArgumentsArriveAsUtf8Text) {
    // Spaces, quotes and a non-ASCII character survive the platform's command line.
    const SuiteRun run = run_sample({"--color", "a \"b\" c\xE2\x9C\x93"});
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "error: argument for --color must be auto, always, or never (was a \"b\" "
              "c\xE2\x9C\x93)\n");
    EXPECT_EQ(run.status, 101u);
}

TEST(SampleSuite, InvalidThreadCountStopsTheRunner) {
    const SuiteRun run = run_sample({"--exact", "passes"}, {{"CASERUN_TEST_THREADS", "0"}});
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(matches_golden("sample_invalid_thread_count_stderr", run.err));
    EXPECT_EQ(run.status, 101u);
}

}  // namespace
}  // namespace caserun::testing
