// The JUnit file's document: every byte for each kind of result, the abort report split off
// the captured output, the timestamp, and the suite name taken from the executable.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "runner/report/junit_file.h"

namespace caserun {
namespace {

using std::chrono::milliseconds;

// Fills in only the fields that the document tests depend on and leaves the rest at their
// defaults. The callers pass literals as names, whose characters last for the whole program, so
// the view stays valid for as long as a descriptor is used.
CaseDescriptor named(std::string_view name, std::uint64_t line = 1) {
    CaseDescriptor descriptor;
    descriptor.name = name;
    descriptor.source_path = "tests/t.cpp";
    descriptor.start_line = line;
    return descriptor;
}

// One suite of eight cases covers passes with and without output, failures with and without a
// captured report, a time limit, and ignored cases with and without a reason. Comparing the whole
// document also fixes the order of elements and attributes, the indentation, and which cases close
// their element at once.
TEST(JunitFileDocument, EveryKindOfResult) {
    // The rows below hold pointers to these descriptors, so they are named locals that outlive the
    // call rather than temporaries.
    const CaseDescriptor passes = named("passes", 10);
    const CaseDescriptor prints = named("prints", 20);
    const CaseDescriptor fails = named("fails<&>", 30);
    const CaseDescriptor noted = named("noted", 35);
    const CaseDescriptor late = named("late", 40);
    const CaseDescriptor slow = named("slow", 50);
    CaseDescriptor ignored = named("ignored", 60);
    ignored.ignore = true;
    // The reason for skipping is set on the descriptor, and the matching row carries no text of
    // its own. The quotes in it check escaping inside an attribute.
    ignored.ignore_message = "needs \"a\" fix";
    // `ignore` is not set on this one, yet it is expected as skipped: the kind of the result
    // decides that, not the descriptor.
    CaseDescriptor bare_ignored = named("bare_ignored", 70);
    bare_ignored.source_path = "tests\\w.cpp";
    // With the locations asked for; a Windows source path is written with `/`.
    const JunitFileSuite suite{"new_alarm_intake", "host", "2024-02-29T23:59:07Z",
                               milliseconds(1250), true};
    // A row gives the descriptor, the result, the time, the captured output and a list of tools.
    // `/b/vorn` is in three of the lists but comes out as one property. The properties follow
    // first use, not the alphabet: `./other vorn` would sort first, but it appears only in the
    // fourth row. Ignored rows have no time, so their elements get no `time` attribute.
    const std::vector<JunitFileCase> cases = {
        {&passes, {CaseResult::Kind::ok, {}}, milliseconds(0), "", {"/b/vorn"}},
        {&prints, {CaseResult::Kind::ok, {}}, milliseconds(20), "a\r\nb<c>\x01\n", {}},
        {&fails,
         {CaseResult::Kind::failed, {}},
         milliseconds(1500),
         "before\n\nthread 'fails' (7) panicked at tests/x.cpp:3:5:\nexpected \"ok\"; got <no>\n"
         "second line\n",
         {"/b/vorn"}},
        {&noted,
         {CaseResult::Kind::failed, {}},
         milliseconds(3),
         "\nthread 'noted' (8) panicked at tests/x.cpp:4:5:\nstatus=1 stdout=x\n stderr=y\n"
         "note: run with `CASERUN_BACKTRACE=1` environment variable to display a backtrace\n",
         {"./other vorn", "/b/vorn"}},
        {&late,
         {CaseResult::Kind::failed_with_message, "panicked after\nreporting success"},
         milliseconds(1),
         "",
         {}},
        {&slow, {CaseResult::Kind::failed_time_limit, {}}, milliseconds(2000), "", {}},
        {&ignored, {CaseResult::Kind::ignored, {}}, std::nullopt, "", {}},
        {&bare_ignored, {CaseResult::Kind::ignored, {}}, std::nullopt, "", {}},
    };
    // The four failures are fails, noted, late and slow. The suite's 1.25 s is the duration given
    // to it, not the sum of the case times, which is 3.524 s. A carriage return becomes `&#xD;`
    // and a line feed in an attribute `&#xA;`, because an XML parser would otherwise change them
    // on reading; byte 0x01 has no XML form and turns into U+FFFD. In noted, the backtrace hint
    // stays in the element's text but is left out of the `message` attribute.
    EXPECT_EQ(junit_file_document(suite, cases),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<testsuites name=\"new_alarm_intake\" tests=\"8\" failures=\"4\" errors=\"0\" "
              "time=\"1.25\">\n"
              "  <testsuite name=\"new_alarm_intake\" tests=\"8\" failures=\"4\" errors=\"0\" "
              "skipped=\"2\" time=\"1.25\" timestamp=\"2024-02-29T23:59:07Z\" hostname=\"host\">\n"
              "    <properties>\n"
              "      <property name=\"tool\" value=\"/b/vorn\"/>\n"
              "      <property name=\"tool\" value=\"./other vorn\"/>\n"
              "    </properties>\n"
              "    <testcase classname=\"new_alarm_intake\" name=\"passes\" file=\"tests/t.cpp\" "
              "line=\"10\" time=\"0\"/>\n"
              "    <testcase classname=\"new_alarm_intake\" name=\"prints\" file=\"tests/t.cpp\" "
              "line=\"20\" time=\"0.02\">\n"
              "      <system-out>a&#xD;\nb&lt;c&gt;\xEF\xBF\xBD\n</system-out>\n"
              "    </testcase>\n"
              "    <testcase classname=\"new_alarm_intake\" name=\"fails&lt;&amp;&gt;\" "
              "file=\"tests/t.cpp\" line=\"30\" time=\"1.5\">\n"
              "      <failure message=\"expected &quot;ok&quot;; got &lt;no&gt;&#xA;second line\" "
              "type=\"failure\">"
              "thread 'fails' (7) panicked at tests/x.cpp:3:5:\nexpected \"ok\"; got &lt;no&gt;\n"
              "second line\n</failure>\n"
              "      <system-out>before\n</system-out>\n"
              "    </testcase>\n"
              "    <testcase classname=\"new_alarm_intake\" name=\"noted\" file=\"tests/t.cpp\" "
              "line=\"35\" time=\"0.003\">\n"
              "      <failure message=\"status=1 stdout=x&#xA; stderr=y\" type=\"failure\">"
              "thread 'noted' (8) panicked at tests/x.cpp:4:5:\nstatus=1 stdout=x\n stderr=y\n"
              "note: run with `CASERUN_BACKTRACE=1` environment variable to display a backtrace\n"
              "</failure>\n"
              "    </testcase>\n"
              "    <testcase classname=\"new_alarm_intake\" name=\"late\" file=\"tests/t.cpp\" "
              "line=\"40\" time=\"0.001\">\n"
              "      <failure message=\"panicked after&#xA;reporting success\" type=\"failure\">"
              "panicked after\nreporting success</failure>\n"
              "    </testcase>\n"
              "    <testcase classname=\"new_alarm_intake\" name=\"slow\" file=\"tests/t.cpp\" "
              "line=\"50\" time=\"2\">\n"
              "      <failure message=\"time limit exceeded\" type=\"timeout\"/>\n"
              "    </testcase>\n"
              "    <testcase classname=\"new_alarm_intake\" name=\"ignored\" file=\"tests/t.cpp\" "
              "line=\"60\">\n"
              "      <skipped message=\"needs &quot;a&quot; fix\"/>\n"
              "    </testcase>\n"
              "    <testcase classname=\"new_alarm_intake\" name=\"bare_ignored\" "
              "file=\"tests/w.cpp\" line=\"70\">\n"
              "      <skipped/>\n"
              "    </testcase>\n"
              "  </testsuite>\n"
              "</testsuites>\n");
}

// With neither captured output nor a message there is nothing to quote, so the attribute falls
// back to the word `failed` and the element has no text. The zero durations come out as `0`,
// without decimals.
TEST(JunitFileDocument, FailureWithoutCapturedReport) {
    const CaseDescriptor fails = named("fails");
    const JunitFileSuite suite{"s", "h", "t", milliseconds(0), true};
    EXPECT_EQ(junit_file_document(
                  suite, {{&fails, {CaseResult::Kind::failed, {}}, milliseconds(0), "", {}}}),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<testsuites name=\"s\" tests=\"1\" failures=\"1\" errors=\"0\" time=\"0\">\n"
              "  <testsuite name=\"s\" tests=\"1\" failures=\"1\" errors=\"0\" skipped=\"0\" "
              "time=\"0\" timestamp=\"t\" hostname=\"h\">\n"
              "    <testcase classname=\"s\" name=\"fails\" file=\"tests/t.cpp\" line=\"1\" "
              "time=\"0\">\n"
              "      <failure message=\"failed\" type=\"failure\"/>\n"
              "    </testcase>\n"
              "  </testsuite>\n"
              "</testsuites>\n");
}

// What the Jenkins xUnit schema takes: no `file` or `line` on a case, times with at most three
// decimals.
TEST(JunitFileDocument, WithoutLocationsTimesInMilliseconds) {
    const CaseDescriptor passes = named("passes", 10);
    const CaseDescriptor slow = named("slow", 20);
    CaseDescriptor ignored = named("ignored", 30);
    ignored.ignore = true;
    // The last field is false here, which drops `file` and `line` from the cases. The duration has
    // nanosecond digits on purpose: 2.345678901 s must be rounded up to 2.346.
    const JunitFileSuite suite{"s", "h", "t", std::chrono::nanoseconds(2'345'678'901), false};
    // The time of the first case goes the other way, from 12.345678 ms down to 0.012. The time
    // limit case shows that whole seconds are written as `2`, with no trailing zeros.
    EXPECT_EQ(
        junit_file_document(
            suite,
            {{&passes, {CaseResult::Kind::ok, {}}, std::chrono::nanoseconds(12'345'678), "", {}},
             {&slow, {CaseResult::Kind::failed_time_limit, {}}, milliseconds(2000), "", {}},
             {&ignored, {CaseResult::Kind::ignored, {}}, std::nullopt, "", {}}}),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<testsuites name=\"s\" tests=\"3\" failures=\"1\" errors=\"0\" time=\"2.346\">\n"
        "  <testsuite name=\"s\" tests=\"3\" failures=\"1\" errors=\"0\" skipped=\"1\" "
        "time=\"2.346\" timestamp=\"t\" hostname=\"h\">\n"
        "    <testcase classname=\"s\" name=\"passes\" time=\"0.012\"/>\n"
        "    <testcase classname=\"s\" name=\"slow\" time=\"2\">\n"
        "      <failure message=\"time limit exceeded\" type=\"timeout\"/>\n"
        "    </testcase>\n"
        "    <testcase classname=\"s\" name=\"ignored\">\n"
        "      <skipped/>\n"
        "    </testcase>\n"
        "  </testsuite>\n"
        "</testsuites>\n");
}

// Halves round up: 499'999 ns gives 0 and 500'000 ns gives 0.001.
TEST(JunitSecondsText, RoundsToTheMillisecond) {
    using std::chrono::nanoseconds;
    // Trailing zeros are dropped, so 20 ms is 0.02, but zeros between digits stay, as in 61.007.
    // In the row with 999'500'000 ns, rounding reaches 1000 ms and has to carry into the seconds,
    // giving `1`.
    const std::vector<std::pair<nanoseconds, std::string>> table = {
        {nanoseconds(0), "0"},
        {nanoseconds(499'999), "0"},
        {nanoseconds(500'000), "0.001"},
        {nanoseconds(12'345'678), "0.012"},
        {nanoseconds(20'000'000), "0.02"},
        {nanoseconds(999'500'000), "1"},
        {nanoseconds(1'250'000'000), "1.25"},
        {nanoseconds(3'600'000'000'000), "3600"},
        {nanoseconds(61'007'000'000), "61.007"},
    };
    for (const auto& [time, text] : table)
        EXPECT_EQ(junit_seconds_text(time), text) << time.count();
}

// Backslashes are replaced as plain characters, whatever platform the test runs on, so reports
// from different systems name a source file in the same way. A path that already has forward
// slashes comes back unchanged.
TEST(JunitSourceFile, SlashesOnEveryPlatform) {
    EXPECT_EQ(junit_source_file("tests\\new_alarm_intake.cpp"), "tests/new_alarm_intake.cpp");
    EXPECT_EQ(junit_source_file("tests/new_alarm_intake.cpp"), "tests/new_alarm_intake.cpp");
    // Two separators show that the replacement does not stop after the first one.
    EXPECT_EQ(junit_source_file("selftest\\helpers\\a.cpp"), "selftest/helpers/a.cpp");
}

// The output is cut at the last line that opens a report, and everything from there to the end
// belongs to the report. The line feed just before that opening line goes to neither part.
TEST(SplitAbortReport, TheLastReportToTheEnd) {
    struct Row {
        std::string output;
        std::string printed;
        std::string report;
    };
    // With two reports in a row, the first stays in `printed` and only the second is split off.
    // Starting with `thread '` is not enough: the line that says hello has no `panicked at`, so
    // nothing is cut. The last row has such a line after a real report; the search must pass over
    // it and settle on the earlier opening, which keeps the stray line inside the report.
    const std::vector<Row> table = {
        {"", "", ""},
        {"just output\n", "just output\n", ""},
        {"\nthread 'a' (1) panicked at f.cpp:1:2:\nm\n", "",
         "thread 'a' (1) panicked at f.cpp:1:2:\nm\n"},
        {"out\n\nthread 'a' (1) panicked at f.cpp:1:2:\nm\n\nthread 'b' (2) panicked at "
         "g:3:4:\nn\n",
         "out\n\nthread 'a' (1) panicked at f.cpp:1:2:\nm\n",
         "thread 'b' (2) panicked at g:3:4:\nn\n"},
        {"\nthread 'x' said hello\n", "\nthread 'x' said hello\n", ""},
        {"\nthread 'a' (1) panicked at f:1:2:\nm\n\nthread 'not a report\n", "",
         "thread 'a' (1) panicked at f:1:2:\nm\n\nthread 'not a report\n"},
    };
    for (const Row& row : table) {
        // `row` outlives `split` within the loop, so the comparison holds whether the parts are
        // copies or views into `row.output`.
        const SplitOutput split = split_abort_report(row.output);
        EXPECT_EQ(split.printed, row.printed) << row.output;
        EXPECT_EQ(split.abort_report, row.report) << row.output;
    }
}

TEST(UtcTimestamp, IsoFormInUtc) {
    using namespace std::chrono;
    // The rows cover the epoch itself, a leap day, and a time whose day, hour and minute have one
    // digit and must be padded to two.
    const std::vector<std::pair<sys_seconds, std::string>> table = {
        {sys_days{1970y / January / 1}, "1970-01-01T00:00:00Z"},
        {sys_days{2024y / February / 29} + hours(23) + minutes(59) + seconds(7),
         "2024-02-29T23:59:07Z"},
        {sys_days{2031y / December / 9} + hours(4) + minutes(5) + seconds(59),
         "2031-12-09T04:05:59Z"},
    };
    // The added 999 ms must be cut off, not rounded. Rounding would turn 23:59:07 into 23:59:08
    // and carry 04:05:59 over to 04:06:00.
    for (const auto& [when, text] : table)
        EXPECT_EQ(utc_timestamp(when + milliseconds(999)), text);
}

// Both kinds of slash count as separators on any platform, and the ending is matched without
// regard to case, as `.EXE` shows.
TEST(ExecutableStem, DropsTheDirectoryAndTheExeEnding) {
    // A file called just `.exe` keeps its name, since dropping the ending would leave nothing. In
    // `a.exe.x` the ending is not last, so it stays too. An empty path gives an empty stem.
    const std::vector<std::pair<std::string, std::string>> table = {
        {"/b/suites/new_alarm_intake", "new_alarm_intake"},
        {"Z:\\b\\suites\\new_alarm_intake.exe", "new_alarm_intake"},
        {"suites/new_alarm_intake.EXE", "new_alarm_intake"},
        {"new_alarm_intake", "new_alarm_intake"},
        {".exe", ".exe"},
        {"a.exe.x", "a.exe.x"},
        {"", ""},
    };
    for (const auto& [path, stem] : table)
        EXPECT_EQ(executable_stem(path), stem) << path;
}

}  // namespace
}  // namespace caserun
