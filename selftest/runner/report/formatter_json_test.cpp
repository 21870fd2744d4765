/*
 * Drives the JSON formatter through whole runs, single results and listings, and compares its
 * output byte for byte. A recording writer keeps the joined text in one string and the separate
 * writes in a list, so tests can check both the content and how it was divided into writes. The
 * caller owns the RunTally and updates it between calls; the formatter receives it with each
 * result and at the end of the run. Further tests use a writer that refuses its first write, to
 * see that the error comes back to the caller.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "runner/report/formatter.h"
#include "selftest/support/recording_writer.h"
#include "selftest/support/suite_descriptors.h"

namespace caserun {
namespace {

using namespace std::chrono_literals;
using testing::suite_cases;

using caserun::testing::RecordingWriter;

// Flushes are marked, so a flush shows up among the steps as "[flush]".
class JsonFormatterTest : public ::testing::Test {
  protected:
    // The order of these members matters. They are initialised from top to bottom, so the two
    // containers must exist before the writer that fills them, and the writer before the formatter
    // that uses it. Destruction runs the other way, which keeps the formatter from outliving its
    // writer.
    std::string record;
    std::vector<std::string> steps;
    RecordingWriter out{record,
                        RecordingWriter::Options().marking_flushes().recording_steps(steps)};
    std::unique_ptr<ReportFormatter> formatter = make_json_formatter(out);
    RunTally tally;
};

// The expected list has 8 entries: one start, two for each of 3 cases, and one finish. Since steps
// are compared and not just the joined text, a line split over two writes would fail, and so would
// a flush between lines.
TEST_F(JsonFormatterTest, PassingSuiteRunIsOneWritePerLine) {
    tally.total = 3;
    ASSERT_TRUE(formatter->run_start(3, std::nullopt));
    for (const CaseDescriptor* descriptor : suite_cases) {
        ASSERT_TRUE(formatter->case_start(*descriptor));
        // A default CaseResult is reported as "ok". The tally is passed before this case is
        // counted in it, so on the first call passed_count is still 0.
        ASSERT_TRUE(formatter->case_result(*descriptor, {}, std::nullopt, "", tally));
        ++tally.passed_count;
    }
    // The time is written in seconds without trailing zeros: 1'234'500'000 ns becomes 1.2345.
    tally.elapsed = 1'234'500'000ns;
    const auto finished = formatter->run_finish(tally);
    ASSERT_TRUE(finished);
    // Two answers are kept apart: whether the writing succeeded, tested one line above, and
    // whether the run passed, which is the value inside.
    EXPECT_TRUE(finished.value());

    const std::vector<std::string> expected = {
        "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 3 }\n",
        "{ \"type\": \"test\", \"event\": \"started\", "
        "\"name\": \"message_file_body_accepted\" }\n",
        "{ \"type\": \"test\", \"name\": \"message_file_body_accepted\", \"event\": \"ok\" }\n",
        "{ \"type\": \"test\", \"event\": \"started\", "
        "\"name\": \"positional_mangled_body_rejected\" }\n",
        "{ \"type\": \"test\", \"name\": \"positional_mangled_body_rejected\", "
        "\"event\": \"ok\" }\n",
        "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"stdin_body_accepted\" }\n",
        "{ \"type\": \"test\", \"name\": \"stdin_body_accepted\", \"event\": \"ok\" }\n",
        "{ \"type\": \"suite\", \"event\": \"ok\", \"passed\": 3, \"failed\": 0, \"ignored\": 0, "
        "\"measured\": 0, \"filtered_out\": 0, \"exec_time\": 1.2345 }\n",
    };
    EXPECT_EQ(steps, expected);
}

TEST_F(JsonFormatterTest, ShuffledRunStartCarriesTheSeed) {
    // This is 2^64 - 1, the largest seed. It must appear digit for digit; passing it through a
    // double would round it up to 18446744073709551616.
    ASSERT_TRUE(formatter->run_start(2, 18446744073709551615u));
    EXPECT_EQ(record,
              "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 2, "
              "\"shuffle_seed\": 18446744073709551615 }\n");
}

// A slow case is announced without a time or a result, under the event name "timeout". A case that
// really fails on its time limit is a "failed" event with a reason instead.
TEST_F(JsonFormatterTest, SlowCaseIsATimeoutEvent) {
    ASSERT_TRUE(formatter->case_slow(testing::stdin_case));
    EXPECT_EQ(record,
              "{ \"type\": \"test\", \"event\": \"timeout\", "
              "\"name\": \"stdin_body_accepted\" }\n");
}

// One row of the parameterised test below. The label becomes part of the test name, so it must be
// unique and hold just letters, digits and underscores. The expected text starts after the name
// member, because the type and name are the same for all rows.
struct ResultCase {
    const char* label;
    CaseResult result;
    std::optional<std::chrono::nanoseconds> exec_time;
    std::string output;
    bool show_output;
    std::string members;  // everything after the name member
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of ResultCase. Without it, a failing row would be printed as raw bytes rather than by its label.
void PrintTo(const ResultCase& row, std::ostream* out) {
    *out << row.label;
}

class JsonCaseResult : public ::testing::TestWithParam<ResultCase> {};

// Builds its own writer and formatter for each row, as it does not share the fixture above. The
// row's show_output reaches the formatter through the tally, and the formatter combines it with
// the kind of result to decide whether captured output is written.
TEST_P(JsonCaseResult, WritesTheMembersOfItsKind) {
    const ResultCase& row = GetParam();
    std::string record;
    std::vector<std::string> steps;
    RecordingWriter out{record,
                        RecordingWriter::Options().marking_flushes().recording_steps(steps)};
    const auto formatter = make_json_formatter(out);
    RunTally tally;
    tally.show_output = row.show_output;
    ASSERT_TRUE(
        formatter->case_result(testing::stdin_case, row.result, row.exec_time, row.output, tally));
    // Comparing with a one-element list also proves that the whole object, with its closing brace
    // and newline, went out as a single write without a flush.
    EXPECT_EQ(steps, std::vector<std::string>{"{ \"type\": \"test\", "
                                              "\"name\": \"stdin_body_accepted\", " +
                                              row.members + " }\n"});
}

// The rows fix the order of the optional members: event, exec_time, stdout, then message or
// reason. Output of a passing case needs show_output, while a failed case shows it regardless;
// empty output leaves the member out instead of writing an empty string. Times are plain numbers,
// so 12ms gives 0.012 and 2s gives 2. A byte that is not valid UTF-8, here 0xFF, is replaced by
// U+FFFD, which keeps the line valid JSON text.
INSTANTIATE_TEST_SUITE_P(
    Kinds, JsonCaseResult,
    ::testing::Values(
        ResultCase{"ok_output_hidden",
                   {CaseResult::Kind::ok, ""},
                   std::nullopt,
                   "chatter\n",
                   false,
                   "\"event\": \"ok\""},
        ResultCase{"ok_output_shown",
                   {CaseResult::Kind::ok, ""},
                   std::nullopt,
                   "chatter\n",
                   true,
                   "\"event\": \"ok\", \"stdout\": \"chatter\\n\""},
        ResultCase{"ok_timed",
                   {CaseResult::Kind::ok, ""},
                   12ms,
                   "",
                   true,
                   "\"event\": \"ok\", \"exec_time\": 0.012"},
        ResultCase{"failed_output_always_shown",
                   {CaseResult::Kind::failed, ""},
                   std::nullopt,
                   "line one\nline two\n",
                   false,
                   "\"event\": \"failed\", \"stdout\": \"line one\\nline two\\n\""},
        ResultCase{"failed_empty_output",
                   {CaseResult::Kind::failed, ""},
                   std::nullopt,
                   "",
                   false,
                   "\"event\": \"failed\""},
        ResultCase{"failed_invalid_utf8",
                   {CaseResult::Kind::failed, ""},
                   std::nullopt,
                   "a\xFF"
                   "b",
                   false,
                   "\"event\": \"failed\", \"stdout\": \"a\xEF\xBF\xBD"
                   "b\""},
        ResultCase{"message_after_stdout",
                   {CaseResult::Kind::failed_with_message, "boom"},
                   2s,
                   "partial\n",
                   false,
                   "\"event\": \"failed\", \"exec_time\": 2, \"stdout\": \"partial\\n\", "
                   "\"message\": \"boom\""},
        ResultCase{"message_without_output",
                   {CaseResult::Kind::failed_with_message, "boom"},
                   std::nullopt,
                   "",
                   false,
                   "\"event\": \"failed\", \"message\": \"boom\""},
        ResultCase{"time_limit",
                   {CaseResult::Kind::failed_time_limit, ""},
                   2500ms,
                   "slow\n",
                   false,
                   "\"event\": \"failed\", \"exec_time\": 2.5, \"stdout\": \"slow\\n\", "
                   "\"reason\": \"time limit exceeded\""},
        ResultCase{"ignored",
                   {CaseResult::Kind::ignored, ""},
                   std::nullopt,
                   "",
                   true,
                   "\"event\": \"ignored\""}),
    [](const ::testing::TestParamInfo<ResultCase>& row) { return std::string(row.param.label); });

TEST_F(JsonFormatterTest, EscapesNameAndMessage) {
    // The literal is split after \x1b because a hex escape takes in as many hex digits as follow,
    // and the next letter, d, is one. Quotes, backslashes and control characters must come out
    // escaped, 0x7f included, while the valid multi-byte characters pass through unchanged.
    const CaseDescriptor odd{
        "q\"b\\s\tc\x1b"
        "d\x7f\xC3\xA9\xE2\x86\x92",
        false,
        std::nullopt,
        "x.cpp",
        1,
        1,
        1,
        2};
    // No split is needed here, since the "[" after \x1b is not a hex digit. The message must
    // follow the same escaping rules as the name.
    const CaseResult result{CaseResult::Kind::failed_with_message,
                            "said \"no\"\\\t\x1b[0m\x7f \xC3\xA9"};
    ASSERT_TRUE(formatter->case_result(odd, result, std::nullopt, "", tally));
    EXPECT_EQ(record,
              "{ \"type\": \"test\", "
              "\"name\": \"q\\\"b\\\\s\\tc\\u001bd\\u007f\xC3\xA9\xE2\x86\x92\", "
              "\"event\": \"failed\", "
              "\"message\": \"said \\\"no\\\"\\\\\\t\\u001b[0m\\u007f \xC3\xA9\" }\n");
}

TEST_F(JsonFormatterTest, FailedRunFinishHasAllCounts) {
    tally.passed_count = 1;
    tally.failed_count = 2;
    tally.ignored_count = 1;
    tally.filtered_out_count = 4;
    tally.elapsed = 500ms;
    const auto finished = formatter->run_finish(tally);
    ASSERT_TRUE(finished);
    // The write succeeded but the run did not, so the result holds false. Failed cases are no
    // error of the formatter.
    EXPECT_FALSE(finished.value());
    EXPECT_EQ(record,
              "{ \"type\": \"suite\", \"event\": \"failed\", \"passed\": 1, \"failed\": 2, "
              "\"ignored\": 1, \"measured\": 0, \"filtered_out\": 4, \"exec_time\": 0.5 }\n");
}

// With no elapsed time set, exec_time is left out rather than written as 0. A run without any
// cases still finishes as "ok".
TEST_F(JsonFormatterTest, RunFinishWithoutElapsedLeavesOutExecTime) {
    ASSERT_TRUE(formatter->run_finish(tally));
    EXPECT_EQ(record,
              "{ \"type\": \"suite\", \"event\": \"ok\", \"passed\": 0, \"failed\": 0, "
              "\"ignored\": 0, \"measured\": 0, \"filtered_out\": 0 }\n");
}

// A listing is one start line, one line per case and one closing line, each a single write, which
// makes 5 steps here. The backslash in the source path is doubled in the JSON text, and the test
// literals double it once more, hence four in a row.
TEST_F(JsonFormatterTest, SuiteListingHasSpansAndEscapedPath) {
    ASSERT_TRUE(formatter->discovery_start());
    for (const CaseDescriptor* descriptor : suite_cases) {
        ASSERT_TRUE(formatter->case_discovered(*descriptor));
    }
    // The first number is the count of listed cases and the second is how many of them are
    // ignored; the closing line repeats the first as both "tests" and "total".
    ASSERT_TRUE(formatter->discovery_finish({3, 0}));
    const std::vector<std::string> expected = {
        "{ \"type\": \"suite\", \"event\": \"discovery\" }\n",
        "{ \"type\": \"test\", \"event\": \"discovered\", "
        "\"name\": \"message_file_body_accepted\", "
        "\"ignore\": false, \"ignore_message\": \"\", "
        "\"source_path\": \"tests\\\\new_alarm_intake.cpp\", "
        "\"start_line\": 67, \"start_col\": 4, \"end_line\": 67, \"end_col\": 30 }\n",
        "{ \"type\": \"test\", \"event\": \"discovered\", "
        "\"name\": \"positional_mangled_body_rejected\", "
        "\"ignore\": false, \"ignore_message\": \"\", "
        "\"source_path\": \"tests\\\\new_alarm_intake.cpp\", "
        "\"start_line\": 98, \"start_col\": 4, \"end_line\": 98, \"end_col\": 36 }\n",
        "{ \"type\": \"test\", \"event\": \"discovered\", \"name\": \"stdin_body_accepted\", "
        "\"ignore\": false, \"ignore_message\": \"\", "
        "\"source_path\": \"tests\\\\new_alarm_intake.cpp\", "
        "\"start_line\": 42, \"start_col\": 4, \"end_line\": 42, \"end_col\": 23 }\n",
        "{ \"type\": \"suite\", \"event\": \"completed\", \"tests\": 3, \"benchmarks\": 0, "
        "\"total\": 3, \"ignored\": 0 }\n",
    };
    EXPECT_EQ(steps, expected);
}

TEST_F(JsonFormatterTest, IgnoredEntryCarriesItsMessage) {
    // The four numbers are start line, start column, end line and end column. All but the two
    // lines differ, so swapped columns would show up in the expected text.
    const CaseDescriptor ignored{"slow_case", true, "needs \"net\"", "tests/slow.cpp", 7, 2, 7, 11};
    ASSERT_TRUE(formatter->case_discovered(ignored));
    ASSERT_TRUE(formatter->discovery_finish({1, 1}));
    EXPECT_EQ(record,
              "{ \"type\": \"test\", \"event\": \"discovered\", \"name\": \"slow_case\", "
              "\"ignore\": true, \"ignore_message\": \"needs \\\"net\\\"\", "
              "\"source_path\": \"tests/slow.cpp\", "
              "\"start_line\": 7, \"start_col\": 2, \"end_line\": 7, \"end_col\": 11 }\n"
              "{ \"type\": \"suite\", \"event\": \"completed\", \"tests\": 1, \"benchmarks\": 0, "
              "\"total\": 1, \"ignored\": 1 }\n");
}

TEST(JsonFormatterErrors, WriteErrorIsReturned) {
    std::string record;
    // The very first write is refused, so nothing may reach the record.
    RecordingWriter refusing{record, RecordingWriter::Options().failing_at(1)};
    const auto formatter = make_json_formatter(refusing);
    const auto started = formatter->case_start(testing::stdin_case);
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().message(), RecordingWriter::refusal().message());
    EXPECT_EQ(record, "");
}

TEST(JsonFormatterErrors, RunFinishReturnsTheWriteError) {
    std::string record;
    RecordingWriter refusing{record, RecordingWriter::Options().failing_at(1)};
    // The formatter is a temporary that is gone after this statement; the returned result is still
    // usable because it carries the error itself.
    const auto finished = make_json_formatter(refusing)->run_finish(RunTally{});
    ASSERT_FALSE(finished);
    EXPECT_EQ(finished.error().kind(), ErrorKind::BrokenPipe);
}

}  // namespace
}  // namespace caserun
