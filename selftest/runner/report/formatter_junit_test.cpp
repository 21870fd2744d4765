/*
 * Checks the JUnit XML document that the formatter builds over a run. The formatter writes the XML
 * declaration when the run starts, holds back the results as they arrive, and writes the suite
 * tag, the testcases and the closing tags when the run finishes. The fixture's helpers follow that
 * order: start, then add_result for each case, then finish, which returns the recorded text. The
 * tally is kept by the fixture, so its counts must agree with the results handed over. Separate
 * tests refuse a chosen write to see that the error is returned and the document stops.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runner/report/formatter.h"
#include "selftest/support/recording_writer.h"
#include "selftest/support/suite_descriptors.h"

namespace caserun {
namespace {

using namespace std::chrono_literals;

const std::string declaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";
// Holds the one real newline of the document. Line ends inside captured output are written as
// character references, so the report stays on a single line.
const std::string document_end = "<system-out/><system-err/></testsuite></testsuites>\n";

// The arguments follow the order of the attributes, with failures before tests. All three are
// plain ints, so a swapped call still compiles.
std::string suite_tag(int failures, int tests, int skipped) {
    return "<testsuites><testsuite name=\"test\" package=\"test\" id=\"0\" errors=\"0\" "
           "failures=\"" +
           std::to_string(failures) + "\" tests=\"" + std::to_string(tests) + "\" skipped=\"" +
           std::to_string(skipped) + "\" >";
}

using caserun::testing::RecordingWriter;

// Keeps the formatter, its recording writer and the tally together, so that a test reads as a list
// of results followed by one expected document.
class JunitFormatterTest : public ::testing::Test {
  protected:
    // Hands one result to the formatter and counts it the way the report does.
    void add_result(const CaseDescriptor& descriptor, CaseResult result,
                    std::optional<std::chrono::nanoseconds> exec_time = std::nullopt,
                    std::string_view output = "") {
        // A failed ASSERT leaves just this helper, not the calling test. The result is handed over
        // before it is counted, as in a real run.
        ASSERT_TRUE(formatter->case_result(descriptor, result, exec_time, output, tally));
        if (result.kind == CaseResult::Kind::ok)
            ++tally.passed_count;
        if (result.kind == CaseResult::Kind::ignored)
            ++tally.ignored_count;
        // Covers plain failures, failures with a message and exceeded time limits, so the three
        // kinds add up to one failure count.
        if (result.counts_as_failed())
            ++tally.failed_count;
    }

    // Starts a run of `total` cases.
    void start(std::uint64_t total) {
        tally.total = total;
        ASSERT_TRUE(formatter->run_start(total, std::nullopt));
    }

    // Finishes the run and returns the whole document.
    std::string finish(bool expect_passed) {
        // The elapsed time is set but appears nowhere in the expected documents, whose suite tag
        // has no time attribute.
        tally.elapsed = 3s;
        const auto finished = formatter->run_finish(tally);
        // ASSERT cannot be used in a function that returns a value, so the check goes on after a
        // failure, and the condition below keeps value() from being read on an error.
        EXPECT_TRUE(finished);
        if (finished) {
            EXPECT_EQ(finished.value(), expect_passed);
        }
        return record;
    }

    std::string record;
    std::vector<std::string> steps;
    RecordingWriter out{record,
                        RecordingWriter::Options().marking_flushes().recording_steps(steps)};
    std::unique_ptr<ReportFormatter> formatter = make_junit_formatter(out);
    RunTally tally;
};

TEST_F(JunitFormatterTest, PassingSuiteIsOneLine) {
    start(3);
    EXPECT_EQ(steps, std::vector<std::string>{declaration});
    EXPECT_EQ(declaration.size(), 38u);
    for (const CaseDescriptor* descriptor : testing::suite_cases) {
        ASSERT_TRUE(formatter->case_start(*descriptor));
        ASSERT_TRUE(formatter->case_slow(*descriptor));
        add_result(*descriptor, {});
    }
    // Still just the declaration: starting a case, reporting it as slow and handing over its
    // result have written nothing so far.
    EXPECT_EQ(steps.size(), 1u);
    // A case without a measured time gets time="0", and a passing case without shown output is a
    // single self-closing element.
    EXPECT_EQ(finish(true),
              declaration + suite_tag(0, 3, 0) +
                  R"(<testcase classname="integration" name="message_file_body_accepted")"
                  R"( time="0"/>)"
                  R"(<testcase classname="integration" name="positional_mangled_body_rejected")"
                  R"( time="0"/>)"
                  R"(<testcase classname="integration" name="stdin_body_accepted" time="0"/>)" +
                  document_end);
    EXPECT_EQ(record.find("[flush]"), std::string::npos);
}

// CDATA cannot contain "]]>", so the text is cut inside that sequence: "a]]" closes one section
// and ">b" opens the next. The newline becomes &#xA; between two sections, which leaves an empty
// section at the end because nothing follows it.
TEST_F(JunitFormatterTest, FailedOutputGoesIntoCdata) {
    start(1);
    add_result(testing::stdin_case, {CaseResult::Kind::failed, ""}, std::nullopt, "a]]>b\n");
    EXPECT_EQ(finish(false),
              declaration + suite_tag(1, 1, 0) +
                  R"(<testcase classname="integration" name="stdin_body_accepted" time="0">)"
                  R"(<failure type="assert"/><system-out><![CDATA[a]]]]><![CDATA[>b]]>&#xA;)"
                  R"(<![CDATA[]]></system-out></testcase>)" +
                  document_end);
}

// Five results give four testcase elements, because the ignored case is merely counted as skipped.
// The captured output of the time-limit failure is left out, as is that of the passing case
// without show_output. The elements keep the order in which results arrived, not the order of
// names.
TEST_F(JunitFormatterTest, EachResultKindInCompletionOrder) {
    start(5);
    add_result(testing::stdin_case, {CaseResult::Kind::failed_time_limit, ""}, 2500ms, "slow\n");
    add_result(testing::positional_case, {CaseResult::Kind::ignored, ""});
    add_result(testing::message_file_case,
               {CaseResult::Kind::failed_with_message, "expected success"}, 1500ms, "partial\n");
    add_result(testing::positional_case, {CaseResult::Kind::failed, ""}, 12ms);
    add_result(testing::stdin_case, {CaseResult::Kind::ok, ""}, 250ms,
               "ignored without show_output\n");
    EXPECT_EQ(
        finish(false),
        declaration + suite_tag(3, 5, 1) +
            R"(<testcase classname="integration" name="stdin_body_accepted" time="2.5">)"
            R"(<failure type="timeout"/></testcase>)"
            R"(<testcase classname="integration" name="message_file_body_accepted" time="1.5">)"
            R"(<failure message="expected success" type="assert"/>)"
            R"(<system-out><![CDATA[partial]]>&#xA;<![CDATA[]]></system-out></testcase>)"
            R"(<testcase classname="integration" name="positional_mangled_body_rejected")"
            R"( time="0.012">)"
            R"(<failure type="assert"/></testcase>)"
            R"(<testcase classname="integration" name="stdin_body_accepted" time="0.25"/>)" +
            document_end);
}

// Even with show_output set, a case whose output is empty gets no system-out element.
TEST_F(JunitFormatterTest, ShownOutputOfPassingCase) {
    tally.show_output = true;
    start(2);
    add_result(testing::stdin_case, {}, std::nullopt, "hello\n");
    add_result(testing::message_file_case, {}, std::nullopt, "");
    EXPECT_EQ(finish(true),
              declaration + suite_tag(0, 2, 0) +
                  R"(<testcase classname="integration" name="stdin_body_accepted" time="0">)"
                  R"(<system-out><![CDATA[hello]]>&#xA;<![CDATA[]]></system-out></testcase>)"
                  R"(<testcase classname="integration" name="message_file_body_accepted")"
                  R"( time="0"/>)" +
                  document_end);
}

// Names and messages reach attributes escaped, so a quote or a "<" cannot end the document.
TEST_F(JunitFormatterTest, AttributeValuesAreEscaped) {
    // The kind given last selects the classname, "unit" here.
    const CaseDescriptor odd{"a\"b<c>&d", false, std::nullopt,      "x.cpp",       1, 1,
                             1,           9,     ShouldPanic::none, CaseKind::unit};
    start(1);
    add_result(odd,
               {CaseResult::Kind::failed_with_message, "status=1\nstderr=\"<err & \x1b[0m>\""});
    // The newline in the message becomes &#xA;, since a raw one in an attribute would be read back
    // as a blank. XML 1.0 does not allow the character 0x1b even as a reference, so U+FFFD takes
    // its place while the "[0m" after it remains. That part is an ordinary literal because raw
    // strings do not process \x escapes.
    EXPECT_EQ(finish(false),
              declaration + suite_tag(1, 1, 0) +
                  R"(<testcase classname="unit" name="a&quot;b&lt;c&gt;&amp;d" time="0">)"
                  R"(<failure message="status=1&#xA;stderr=&quot;&lt;err &amp; )"
                  "\xEF\xBF\xBD"
                  R"([0m&gt;&quot;" type="assert"/></testcase>)" +
                  document_end);
}

// The same formatter serves a second run. The test clears its own record and tally, so a testcase
// in the second document could come just from results the formatter had kept.
TEST_F(JunitFormatterTest, RunFinishConsumesTheRecords) {
    start(1);
    add_result(testing::stdin_case, {});
    finish(true);
    record.clear();
    tally = RunTally{};
    start(0);
    EXPECT_EQ(finish(true), declaration + suite_tag(0, 0, 0) + document_end);
}

TEST_F(JunitFormatterTest, ListingOperationsWriteNothing) {
    ASSERT_TRUE(formatter->discovery_start());
    ASSERT_TRUE(formatter->case_discovered(testing::stdin_case));
    ASSERT_TRUE(formatter->discovery_finish({1, 0}));
    EXPECT_EQ(record, "");
}

TEST(JunitFormatterErrors, RunStartReturnsTheWriteError) {
    std::string record;
    RecordingWriter refusing{record, RecordingWriter::Options().failing_at(1)};
    // The declaration is the first write, so its refusal is already reported by run_start.
    const auto started = make_junit_formatter(refusing)->run_start(1, std::nullopt);
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().message(), RecordingWriter::refusal().message());
}

// The writer takes writes again after the refused one; the document must stop all the same.
TEST(JunitFormatterErrors, WriteErrorStopsTheDocument) {
    std::string record;
    // The declaration, <testsuites> and the suite tag pass; the first testcase is refused.
    RecordingWriter refusing{record, RecordingWriter::Options().failing_at(4)};
    const auto formatter = make_junit_formatter(refusing);
    RunTally tally;
    tally.total = tally.passed_count = 2;
    ASSERT_TRUE(formatter->run_start(2, std::nullopt));
    // Both results are accepted without an error because they are held in memory; the refused
    // write does not come until run_finish.
    ASSERT_TRUE(formatter->case_result(testing::stdin_case, {}, std::nullopt, "", tally));
    ASSERT_TRUE(formatter->case_result(testing::message_file_case, {}, std::nullopt, "", tally));
    const auto finished = formatter->run_finish(tally);
    ASSERT_FALSE(finished);
    EXPECT_EQ(finished.error().kind(), ErrorKind::BrokenPipe);
    // The text ends right after the suite tag. Had the formatter gone on after the refusal, the
    // second testcase or the closing tags would be here.
    EXPECT_EQ(record, declaration + suite_tag(0, 2, 0));
}

}  // namespace
}  // namespace caserun
