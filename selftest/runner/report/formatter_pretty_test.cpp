/*
 * Feeds single events straight to the pretty formatter and compares the full text it writes, with
 * no report in between. The recording writer puts colour changes, resets and flushes into the text
 * as marks such as `[fg 2]` and `[flush]`, so their position among the words is checked as well. A
 * writer fills the string it was built on and the formatter writes through that writer, so the
 * tests declare string, writer and formatter in that order. Because events are independent here, a
 * test may ask for a result without a start before it.
 */
#include "runner/report/formatter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "selftest/runner/report/report_test_cases.h"
#include "selftest/support/recording_writer.h"

namespace caserun {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using testing::case_alpha;
using testing::case_beta;
using testing::case_unit;
using testing::RecordingWriter;

// The two flags are both `bool`, so swapped arguments still compile: colour comes first, threading
// second. Leaving out `limits` leaves the thresholds unset, which turns the time suffix off.
FormatterOptions options(bool colour, bool multi_threaded,
                         std::optional<TimeLimits> limits = std::nullopt) {
    FormatterOptions result;
    result.colour = colour;
    result.multi_threaded = multi_threaded;
    result.time_limits = limits;
    return result;
}

struct WordCase {
    CaseResult::Kind kind;
    std::string expected;
};

// Parallel mode makes the name appear along with the result, so the expected line is complete
// although `case_start` is not called.
TEST(PrettyFormatter, ResultWordsAreColouredOnATerminalWriter) {
    const WordCase cases[] = {
        {CaseResult::Kind::ok, "test alpha ... [fg 2]ok[reset]\n"},
        {CaseResult::Kind::failed, "test alpha ... [fg 1]FAILED[reset]\n"},
        {CaseResult::Kind::failed_with_message, "test alpha ... [fg 1]FAILED[reset]\n"},
        {CaseResult::Kind::ignored, "test alpha ... [fg 3]ignored[reset]\n"},
        {CaseResult::Kind::failed_time_limit,
         "test alpha ... [fg 1]FAILED (time limit exceeded)[reset]\n"},
    };
    for (const WordCase& c : cases) {
        std::string record;
        RecordingWriter out(record, RecordingWriter::Options().as_terminal());
        auto formatter = make_pretty_formatter(out, options(true, true));
        // The row's message "why" and the captured "output" go in for all five kinds, yet no
        // expected line holds them: the result line carries the word alone.
        ASSERT_TRUE(formatter->case_result(case_alpha, CaseResult{c.kind, "why"}, std::nullopt,
                                           "output", RunTally{}));
        EXPECT_EQ(record, c.expected) << "result kind " << static_cast<int>(c.kind);
    }
}

TEST(PrettyFormatter, NoColourOperationsWithoutTheFlagOrWithoutATerminalWriter) {
    // `terminal` also decides the flag by negation, so the two passes are colour asked for on a
    // plain writer, and a terminal writer with colour off. Both must give the same bare word.
    for (const bool terminal : {false, true}) {
        std::string record;
        RecordingWriter out(record, RecordingWriter::Options{terminal});
        // The flag on a plain writer, or a terminal writer with the flag off.
        auto formatter = make_pretty_formatter(out, options(!terminal, true));
        ASSERT_TRUE(formatter->case_result(case_alpha, CaseResult{CaseResult::Kind::failed, ""},
                                           std::nullopt, "", RunTally{}));
        EXPECT_EQ(record, "test alpha ... FAILED\n");
    }
}

TEST(PrettyFormatter, SerialRunsWriteTheNameAtStartAndParallelRunsWithTheResult) {
    std::string serial;
    RecordingWriter serial_out(serial, RecordingWriter::Options().marking_flushes());
    auto serial_formatter = make_pretty_formatter(serial_out, options(false, false));
    ASSERT_TRUE(serial_formatter->case_start(case_alpha));
    ASSERT_TRUE(serial_formatter->case_result(case_alpha, CaseResult{}, std::nullopt, "", {}));
    // The name is flushed before the case runs, so a serial case that hangs can still be
    // identified on screen. The result then adds only the word and the line end.
    EXPECT_EQ(serial, "test alpha ... [flush]ok[flush]\n[flush]");

    std::string parallel;
    RecordingWriter parallel_out(parallel, RecordingWriter::Options().marking_flushes());
    auto parallel_formatter = make_pretty_formatter(parallel_out, options(false, true));
    // Two cases are now running at once. Names written at this point would run together on one
    // line, so the record has to stay empty until a result arrives.
    ASSERT_TRUE(parallel_formatter->case_start(case_alpha));
    ASSERT_TRUE(parallel_formatter->case_start(case_beta));
    EXPECT_EQ(parallel, "");
    ASSERT_TRUE(parallel_formatter->case_result(case_beta, CaseResult{}, std::nullopt, "", {}));
    ASSERT_TRUE(parallel_formatter->case_result(case_alpha, CaseResult{}, std::nullopt, "", {}));
    // Lines follow the order of the results, beta then alpha, not the order of the starts.
    EXPECT_EQ(parallel,
              "test beta ... [flush]ok[flush]\n[flush]test alpha ... [flush]ok[flush]\n[flush]");
}

struct SuffixCase {
    const CaseDescriptor* descriptor;
    nanoseconds time;
    bool colour;
    std::string expected;
};

// A time equal to a threshold already counts as reaching it: 499 ms has no colour, 500 ms gets
// colour 3 and 1000 ms colour 1. The printed time is cut, not rounded, so 999'999'999 ns shows as
// 0.999s and agrees with its colour. The coloured part includes the space before `<`.
TEST(PrettyFormatter, TimeSuffixIsColouredByTheThresholdsOfTheCaseKind) {
    TimeLimits limits;  // unit 50/100 ms, integration 500 ms/1 s
    const SuffixCase cases[] = {
        {&case_alpha, milliseconds(12), true, "[fg 2]ok[reset] <0.012s>\n"},
        {&case_alpha, milliseconds(499), true, "[fg 2]ok[reset] <0.499s>\n"},
        {&case_alpha, milliseconds(500), true, "[fg 2]ok[reset][fg 3] <0.500s>[reset]\n"},
        {&case_alpha, milliseconds(999), true, "[fg 2]ok[reset][fg 3] <0.999s>[reset]\n"},
        {&case_alpha, nanoseconds(999'999'999), true, "[fg 2]ok[reset][fg 3] <0.999s>[reset]\n"},
        {&case_alpha, milliseconds(1000), true, "[fg 2]ok[reset][fg 1] <1.000s>[reset]\n"},
        {&case_unit, milliseconds(60), true, "[fg 2]ok[reset][fg 3] <0.060s>[reset]\n"},
        {&case_unit, milliseconds(100), true, "[fg 2]ok[reset][fg 1] <0.100s>[reset]\n"},
        {&case_alpha, milliseconds(2500), false, "ok <2.500s>\n"},
    };
    for (const SuffixCase& c : cases) {
        std::string record;
        RecordingWriter out(record, RecordingWriter::Options().as_terminal());
        // Serial mode without a `case_start` keeps the name out of the record, so the rows need
        // only the word and the suffix.
        auto formatter = make_pretty_formatter(out, options(c.colour, false, limits));
        ASSERT_TRUE(formatter->case_result(*c.descriptor, CaseResult{}, c.time, "", {}));
        EXPECT_EQ(record, c.expected) << c.descriptor->name << " " << c.time.count() << " ns";
    }
}

// Two formatters share one record. The first has a time but no thresholds, the second thresholds
// but no time, and both must write a plain `ok`.
TEST(PrettyFormatter, TimeSuffixNeedsBothThresholdsAndAMeasuredTime) {
    std::string record;
    RecordingWriter out(record);
    auto without_limits = make_pretty_formatter(out, options(false, false));
    ASSERT_TRUE(without_limits->case_result(case_alpha, CaseResult{}, milliseconds(5), "", {}));
    auto without_time = make_pretty_formatter(out, options(false, false, TimeLimits{}));
    ASSERT_TRUE(without_time->case_result(case_alpha, CaseResult{}, std::nullopt, "", {}));
    EXPECT_EQ(record, "ok\nok\n");
}

TEST(PrettyFormatter, SlowCaseLine) {
    std::string record;
    RecordingWriter out(record);
    auto formatter = make_pretty_formatter(out, options(true, true));
    ASSERT_TRUE(formatter->case_slow(case_beta));
    // Colour is asked for here, but the writer is not a terminal, so no marks are expected.
    EXPECT_EQ(record, "test beta has been running for over 60 seconds\n");
}

}  // namespace
}  // namespace caserun
