// The runner end to end: the sample suite's whole standard output, standard error and exit
// status for the runs a user makes. Abort locations name lines of the sample cases file and,
// for exceptions the runner catches itself, of the runner's catching code.

#include <gtest/gtest.h>

#include "sample_suite_run.h"

namespace caserun::testing {
namespace {

const std::vector<std::string> serial = {"--test-threads", "1"};

std::vector<std::string> args(std::vector<std::string> first,
                              const std::vector<std::string>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

void expect_run(const SuiteRun& run, std::uint32_t status, const std::string& out,
                const std::string& err) {
    EXPECT_EQ(run.out, out);
    EXPECT_EQ(run.err, err);
    EXPECT_EQ(run.status, status);
}

TEST(SampleSuite, EmptyTableRunsZeroCases) {
    expect_run(run_suite("empty_suite", {}), 0, "\nrunning 0 tests\n" + summary(true, 0, 0, 0, 0),
               "");
}

TEST(SampleSuite, FilterMatchingNothingRunsZeroCases) {
    expect_run(run_sample(args(serial, {"no_such_case"})), 0,
               "\nrunning 0 tests\n" + summary(true, 0, 0, 0, sample_case_count), "");
}

TEST(SampleSuite, SerialPrettyRunOfThreePassingCases) {
    expect_run(
        run_sample(args(serial, {"--exact", "quick_finisher", "prints_then_passes", "passes"})), 0,
        "\nrunning 3 tests\n"
        "test passes ... ok\n"
        "test prints_then_passes ... ok\n"
        "test quick_finisher ... ok\n" +
            summary(true, 3, 0, 0, sample_case_count - 3),
        "");
}

TEST(SampleSuite, ParallelRunReportsInCompletionOrder) {
    expect_run(run_sample({"--test-threads", "2", "finisher"}), 0,
               "\nrunning 2 tests\n"
               "test quick_finisher ... ok\n"
               "test late_finisher ... ok\n" +
                   summary(true, 2, 0, 0, sample_case_count - 2),
               "");
}

TEST(SampleSuite, TerseFailureAfterTwoDots) {
    expect_run(run_sample(args(serial, {"-q", "--exact", "passes", "prints_then_passes",
                                        "throws_std_exception"})),
               101,
               "\nrunning 3 tests\n"
               ".. 2/3\n"
               "throws_std_exception --- FAILED\n"
               "\nfailures:\n\n"
               "---- throws_std_exception stdout ----\n" +
                   report("throws_std_exception", runner_at("runner/abort_catching.cpp", 19, 71),
                          "disk on fire") +
                   backtrace_note +
                   "\n"
                   "\nfailures:\n"
                   "    throws_std_exception\n" +
                   summary(false, 2, 1, 0, sample_case_count - 3),
               "");
}

TEST(SampleSuite, FailureSectionShowsOutputReportsAndNotes) {
    // Only the first abort report of the process carries the note; the thread that aborted
    // after its case passed adds the runner's message right after its output.
    expect_run(run_sample(args(serial, {"--exact", "prints_then_fails", "thread_aborts_after_ok",
                                        "fails_with_message", "prints_invalid_utf8", "passes"})),
               101,
               "\nrunning 5 tests\n"
               "test fails_with_message ... FAILED\n"
               "test passes ... ok\n"
               "test prints_invalid_utf8 ... FAILED\n"
               "test prints_then_fails ... FAILED\n"
               "test thread_aborts_after_ok ... FAILED\n"
               "\nfailures:\n\n"
               "---- fails_with_message stdout ----\n" +
                   report("fails_with_message", sample_at(41, 18), "expected 42, got 41") +
                   backtrace_note +
                   "\n"
                   "---- prints_invalid_utf8 stdout ----\n"
                   "bytes \xEF\xBF\xBD\xEF\xBF\xBD end\n" +
                   report("prints_invalid_utf8", sample_at(96, 18), "output was not text") +
                   "\n"
                   "---- prints_then_fails stdout ----\n"
                   "a line on stdout\na line on stderr\n" +
                   report("prints_then_fails", sample_at(51, 18), "the case went wrong") +
                   "\n"
                   "---- thread_aborts_after_ok stdout ----\n" +
                   report("<unnamed>", sample_at(83, 74), "the thread gave up") +
                   "note: panicked after reporting success\n"
                   "\nfailures:\n"
                   "    fails_with_message\n"
                   "    prints_invalid_utf8\n"
                   "    prints_then_fails\n"
                   "    thread_aborts_after_ok\n" +
                   summary(false, 1, 4, 0, sample_case_count - 5),
               "");
}

TEST(SampleSuite, BacktraceRequestReplacesTheNoteOnEveryReport) {
    const std::string none = "note: no backtrace is available on this platform\n";
    expect_run(run_sample(args(serial, {"--exact", "fails_with_message", "prints_then_fails"}),
                          {{"CASERUN_BACKTRACE", "1"}}),
               101,
               "\nrunning 2 tests\n"
               "test fails_with_message ... FAILED\n"
               "test prints_then_fails ... FAILED\n"
               "\nfailures:\n\n"
               "---- fails_with_message stdout ----\n" +
                   report("fails_with_message", sample_at(41, 18), "expected 42, got 41") + none +
                   "\n"
                   "---- prints_then_fails stdout ----\n"
                   "a line on stdout\na line on stderr\n" +
                   report("prints_then_fails", sample_at(51, 18), "the case went wrong") + none +
                   "\n"
                   "\nfailures:\n"
                   "    fails_with_message\n"
                   "    prints_then_fails\n" +
                   summary(false, 0, 2, 0, sample_case_count - 2),
               "");
}

TEST(SampleSuite, ShowOutputIncludesWhatChildThreadsPrinted) {
    expect_run(run_sample(args(serial, {"--show-output", "--exact", "thread_prints"})), 0,
               "\nrunning 1 test\n"
               "test thread_prints ... ok\n"
               "\nsuccesses:\n\n"
               "---- thread_prints stdout ----\n"
               "before the thread\nfrom the thread\nafter the thread\n"
               "\n"
               "\nsuccesses:\n"
               "    thread_prints\n" +
                   summary(true, 1, 0, 0, sample_case_count - 1),
               "");
}

TEST(SampleSuite, WithoutCaptureOutputAndReportsGoStraightToTheStreams) {
    expect_run(run_sample(args(serial, {"--no-capture", "--exact", "prints_then_fails"})), 101,
               "\nrunning 1 test\n"
               "test prints_then_fails ... a line on stdout\n"
               "FAILED\n"
               "\nfailures:\n"
               "\nfailures:\n"
               "    prints_then_fails\n" +
                   summary(false, 0, 1, 0, sample_case_count - 1),
               "a line on stderr\n" +
                   report("prints_then_fails", sample_at(51, 18), "the case went wrong") +
                   backtrace_note);
}

TEST(SampleSuite, IgnoredCasesRunOnlyWhenAskedFor) {
    expect_run(run_sample(args(serial, {"--exact", "ignored_case", "passes"})), 0,
               "\nrunning 2 tests\n"
               "test ignored_case ... ignored\n"
               "test passes ... ok\n" +
                   summary(true, 1, 0, 1, sample_case_count - 2),
               "");
    expect_run(run_sample(args(serial, {"--include-ignored", "--exact", "ignored_case"})), 101,
               "\nrunning 1 test\n"
               "test ignored_case ... FAILED\n"
               "\nfailures:\n\n"
               "---- ignored_case stdout ----\n" +
                   report("ignored_case", sample_at(87, 18), "must not run") + backtrace_note +
                   "\n"
                   "\nfailures:\n"
                   "    ignored_case\n" +
                   summary(false, 0, 1, 0, sample_case_count - 1),
               "");
}

TEST(SampleSuite, FailFastStartsNoFurtherCase) {
    expect_run(run_sample(args(serial, {"-Z", "unstable-options", "--fail-fast", "--exact",
                                        "fails_with_message", "passes"})),
               101,
               "\nrunning 2 tests\n"
               "test fails_with_message ... FAILED\n"
               "\nfailures:\n\n"
               "---- fails_with_message stdout ----\n" +
                   report("fails_with_message", sample_at(41, 18), "expected 42, got 41") +
                   backtrace_note +
                   "\n"
                   "\nfailures:\n"
                   "    fails_with_message\n" +
                   summary(false, 0, 1, 0, sample_case_count - 2),
               "");
}

TEST(SampleSuite, EnsureTimeFailsPassingCasesAtTheCriticalTime) {
    expect_run(run_sample(args(serial, {"-Z", "unstable-options", "--ensure-time", "--exact",
                                        "fails_with_message", "passes"}),
                          {{"SAMPLE_FIXED_DURATION_MS", "1200"}}),
               101,
               "\nrunning 2 tests\n"
               "test fails_with_message ... FAILED <1.200s>\n"
               "test passes ... FAILED (time limit exceeded) <1.200s>\n"
               "\nfailures:\n\n"
               "---- fails_with_message stdout ----\n" +
                   report("fails_with_message", sample_at(41, 18), "expected 42, got 41") +
                   backtrace_note +
                   "\n"
                   "\nfailures:\n"
                   "    fails_with_message\n"
                   "\nfailures (time limit exceeded):\n"
                   "\nfailures (time limit exceeded):\n"
                   "    passes\n" +
                   summary(false, 0, 2, 0, sample_case_count - 2, "1.20s"),
               "");
}

TEST(SampleSuite, SlowCaseIsNamedOnceInAParallelRun) {
    expect_run(run_sample({"--test-threads", "2", "--exact", "passes"}, {{"SAMPLE_SLOW_MS", "0"}}),
               0,
               "\nrunning 1 test\n"
               "test passes has been running for over 60 seconds\n"
               "test passes ... ok\n" +
                   summary(true, 1, 0, 0, sample_case_count - 1),
               "");
}

TEST(SampleSuite, RefusedThreadsRunCasesOnTheMainThread) {
    expect_run(run_sample({"--test-threads", "2", "--exact", "fails_with_message", "passes"},
                          {{"SAMPLE_FORCE_WOULD_BLOCK", "1"}}),
               101,
               "\nrunning 2 tests\n"
               "test fails_with_message ... FAILED\n"
               "test passes ... ok\n"
               "\nfailures:\n\n"
               "---- fails_with_message stdout ----\n" +
                   report("main", sample_at(41, 18), "expected 42, got 41") + backtrace_note +
                   "\n"
                   "\nfailures:\n"
                   "    fails_with_message\n" +
                   summary(false, 1, 1, 0, sample_case_count - 2),
               "");
}

TEST(SampleSuite, ShuffleSeedFixesTheOrder) {
    // Terse lines show the order; the failure blocks follow it too, as a serial run completes
    // the cases in the order it starts them.
    const std::string failures =
        "\nfailures:\n\n"
        "---- fails_with_message stdout ----\n" +
        report("fails_with_message", sample_at(41, 18), "expected 42, got 41") + backtrace_note +
        "\n"
        "---- prints_then_fails stdout ----\n"
        "a line on stdout\na line on stderr\n" +
        report("prints_then_fails", sample_at(51, 18), "the case went wrong") +
        "\n"
        "\nfailures:\n"
        "    fails_with_message\n"
        "    prints_then_fails\n" +
        summary(false, 2, 2, 0, sample_case_count - 4);
    const struct {
        const char* seed;
        std::string results;
    } rows[] = {
        {"7", "fails_with_message --- FAILED\n. 2/4\nprints_then_fails --- FAILED\n."},
        {"12345", ". 1/4\nfails_with_message --- FAILED\nprints_then_fails --- FAILED\n."},
    };
    for (const auto& row : rows) {
        expect_run(run_sample(args(serial, {"-Z", "unstable-options", "--shuffle-seed", row.seed,
                                            "-q", "--exact", "passes", "fails_with_message",
                                            "prints_then_passes", "prints_then_fails"})),
                   101,
                   "\nrunning 4 tests (shuffle seed: " + std::string(row.seed) + ")\n" +
                       row.results + failures,
                   "");
    }
}

TEST(SampleSuite, ArgumentsArriveAsUtf8Text) {
    // Spaces, quotes and a non-ASCII character survive the platform's command line.
    expect_run(run_sample({"--color", "a \"b\" c\xE2\x9C\x93"}), 101, "",
               "error: argument for --color must be auto, always, or never (was a \"b\" "
               "c\xE2\x9C\x93)\n");
}

TEST(SampleSuite, InvalidThreadCountStopsTheRunner) {
    expect_run(run_sample({"--exact", "passes"}, {{"CASERUN_TEST_THREADS", "0"}}), 101, "",
               report("main", runner_at("runner/worker_count.cpp", 18, 31),
                      "CASERUN_TEST_THREADS is `0`, should be a positive integer.") +
                   backtrace_note);
}

}  // namespace
}  // namespace caserun::testing
