/*
 * Collects finished cases during a run and writes them as one JUnit XML document at its end.
 * `create` picks the target and fixes the suite's name, host and start time, `add` stores cases,
 * and `finish` sorts them, builds the whole text in memory and writes it once. For a failed case
 * the captured output is first split into what the case printed and its abort report, which go
 * into different elements. Text that comes from cases or the suite passes through the XML helpers
 * before it enters the document.
 */
#include "runner/report/junit_file.h"

#include <algorithm>
#include <cstdint>

#include "base/environment.h"
#include "base/output_target.h"
#include "runner/abort_report.h"
#include "runner/report/report_file.h"
#include "runner/report/xml_text.h"

namespace caserun {

namespace {

struct Counts {
    std::uint64_t tests = 0;
    std::uint64_t failures = 0;
    std::uint64_t skipped = 0;
};

// `tests` counts every case, ignored ones included, so passes are what remains after failures and
// skips are subtracted.
Counts count(const std::vector<JunitFileCase>& cases) {
    Counts counts;
    for (const JunitFileCase& completed : cases) {
        ++counts.tests;
        if (completed.result.counts_as_failed())
            ++counts.failures;
        if (completed.result.kind == CaseResult::Kind::ignored)
            ++counts.skipped;
    }
    return counts;
}

// The leading space lets results be joined directly after an element name or each other. Only the
// value is escaped; `name` must already be a valid XML name.
std::string attribute(std::string_view name, std::string_view value) {
    return " " + std::string(name) + "=\"" + xml_attribute_value(value) + '"';
}

// The Jenkins xUnit schema knows no `skipped` on `<testsuites>`; the suite below carries it.
std::string count_attributes(const Counts& counts, std::chrono::nanoseconds time,
                             bool with_skipped) {
    // `errors` is fixed at 0 because aborts and time limits are all counted as failures.
    std::string attributes = attribute("tests", std::to_string(counts.tests)) +
                             attribute("failures", std::to_string(counts.failures)) +
                             attribute("errors", "0");
    if (with_skipped)
        attributes += attribute("skipped", std::to_string(counts.skipped));
    return attributes + attribute("time", junit_seconds_text(time));
}

std::string_view first_line(std::string_view text) {
    // Without a line feed `find` gives `npos`, and `substr` then returns the whole text.
    return text.substr(0, text.find('\n'));
}

// The message of an abort report, whole: every line after its "thread '...' panicked at ...:"
// line, without the note or backtrace line that may follow it. Annotations and reporters show
// only this attribute, so a tool's standard error belongs in it.
std::string_view abort_message(std::string_view report) {
    const std::size_t header_end = report.find('\n');
    if (header_end == std::string_view::npos)
        return {};
    std::string_view message = report.substr(header_end + 1);
    for (const std::string_view trailer : {backtrace_note, no_backtrace_line}) {
        // The trailer must fill whole lines of its own: the character before it has to be a line
        // feed, and the size test keeps that index in range. Message text that merely ends in the
        // same words is left alone.
        if (message.ends_with(trailer) && message.size() > trailer.size() &&
            message[message.size() - trailer.size() - 1] == '\n') {
            message.remove_suffix(trailer.size());
            break;
        }
    }
    // Removes one line feed, so blank lines the message itself ends with are kept except for the
    // last. A report of a header, "boom" and a trailer gives "boom".
    if (message.ends_with('\n'))
        message.remove_suffix(1);
    return message;
}

// `message` becomes the short attribute and `text` the element's body. An abort report is
// preferred as the body; a failure with its own message falls back to that message, and the other
// kinds without a report give an element with no body. Passed and ignored cases return an empty
// string, so the caller can append the result unconditionally.
std::string failure_element(const JunitFileCase& completed, std::string_view report) {
    std::string message;
    std::string type = "failure";
    std::string text(report);
    switch (completed.result.kind) {
        case CaseResult::Kind::failed:
            message = report.empty() ? "failed" : std::string(abort_message(report));
            break;
        case CaseResult::Kind::failed_with_message:
            message = completed.result.message;
            if (text.empty())
                text = completed.result.message;
            break;
        case CaseResult::Kind::failed_time_limit:
            message = "time limit exceeded";
            type = "timeout";
            break;
        case CaseResult::Kind::ok:
        case CaseResult::Kind::ignored:
            return {};
    }
    std::string element =
        "      <failure" + attribute("message", message) + attribute("type", type);
    if (text.empty())
        return element + "/>\n";
    return element + ">" + xml_element_text(text) + "</failure>\n";
}

std::string skipped_element(const JunitFileCase& completed) {
    if (completed.result.kind != CaseResult::Kind::ignored)
        return {};
    if (completed.descriptor->ignore_message)
        return "      <skipped" + attribute("message", *completed.descriptor->ignore_message) +
               "/>\n";
    return "      <skipped/>\n";
}

std::string testcase_element(const JunitFileCase& completed, const JunitFileSuite& suite) {
    // `file` and `line` lead annotators to the case's source; a case that never ran has no time.
    std::string element = "    <testcase" + attribute("classname", suite.name) +
                          attribute("name", completed.descriptor->name);
    if (suite.locations) {
        element += attribute("file", junit_source_file(completed.descriptor->source_path)) +
                   attribute("line", std::to_string(completed.descriptor->start_line));
    }
    if (completed.time)
        element += attribute("time", junit_seconds_text(*completed.time));
    // Only failed cases are split. A passing case that printed something shaped like an abort
    // report keeps it in its `system-out`.
    const SplitOutput split = completed.result.counts_as_failed()
                                  ? split_abort_report(completed.output)
                                  : SplitOutput{completed.output, {}};
    // At most one of the two is non-empty, since a failure element is made for failed kinds and a
    // skipped element for ignored ones.
    std::string inner = failure_element(completed, split.abort_report) + skipped_element(completed);
    if (!split.printed.empty())
        inner += "      <system-out>" + xml_element_text(split.printed) + "</system-out>\n";
    // The failure message shows the status as a number; how a crashed tool ended says more.
    if (completed.result.counts_as_failed() && completed.last_tool_ending &&
        ended_abnormally(*completed.last_tool_ending)) {
        inner += "      <system-err>" +
                 xml_element_text("the tool's last run ended: " +
                                  ending_text(*completed.last_tool_ending) + "\n") +
                 "</system-err>\n";
    }
    if (inner.empty())
        return element + "/>\n";
    return element + ">\n" + inner + "    </testcase>\n";
}

// Which tool the run tested: one property for each path a case found, in the order of the
// cases.
std::string properties_element(const std::vector<JunitFileCase>& cases) {
    std::vector<std::string_view> tools;
    for (const JunitFileCase& completed : cases) {
        for (const std::string& tool : completed.tools) {
            // A linear search instead of a set keeps the order of first appearance. The views
            // point into `cases`, which outlives them here.
            if (std::find(tools.begin(), tools.end(), tool) == tools.end())
                tools.push_back(tool);
        }
    }
    if (tools.empty())
        return {};
    std::string element = "    <properties>\n";
    for (const std::string_view tool : tools)
        element +=
            "      <property" + attribute("name", "tool") + attribute("value", tool) + "/>\n";
    return element + "    </properties>\n";
}

}  // namespace

std::string junit_seconds_text(std::chrono::nanoseconds time) {
    // Half a millisecond is added before the division, so times round to the nearest millisecond,
    // unlike the console's cut times: 1.9996 s is "2" here and "1.999s" there.
    const std::int64_t milliseconds = (time.count() + 500'000) / 1'000'000;
    std::string text = std::to_string(milliseconds / 1000);
    const std::int64_t fraction = milliseconds % 1000;
    if (fraction == 0)
        return text;
    std::string digits = std::to_string(fraction);
    // The zeros in front must be restored before those at the end are dropped: 50 ms goes from
    // "50" to "050" to "05" and yields "0.05". The loop ends because a zero fraction has already
    // returned.
    digits.insert(0, 3 - digits.size(), '0');
    while (digits.ends_with('0'))
        digits.pop_back();
    return text + "." + digits;
}

std::string junit_source_file(std::string_view source_path) {
    // Paths with backslashes are given forward slashes, so `src\a.cpp` and `src/a.cpp` name the
    // same file in the report.
    std::string file(source_path);
    std::replace(file.begin(), file.end(), '\\', '/');
    return file;
}

std::string junit_file_document(const JunitFileSuite& suite,
                                const std::vector<JunitFileCase>& cases) {
    // Counted before any text is built, because the totals stand in the opening tags ahead of the
    // cases.
    const Counts counts = count(cases);
    std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    document += "<testsuites" + attribute("name", suite.name) +
                count_attributes(counts, suite.time, false) + ">\n";
    document += "  <testsuite" + attribute("name", suite.name) +
                count_attributes(counts, suite.time, true) +
                attribute("timestamp", suite.timestamp) + attribute("hostname", suite.hostname) +
                ">\n";
    document += properties_element(cases);
    for (const JunitFileCase& completed : cases)
        document += testcase_element(completed, suite);
    document += "  </testsuite>\n</testsuites>\n";
    return document;
}

std::string executable_stem(std::string_view path) {
    // Both separators are accepted on every platform. `C:\bin\suite.EXE` gives "suite"; other
    // endings, such as in `suite.bin`, stay.
    const std::size_t separator = path.find_last_of("/\\");
    std::string_view name = separator == std::string_view::npos ? path : path.substr(separator + 1);
    // More than four characters are required, so a file named just ".exe" keeps its name instead
    // of becoming empty.
    if (name.size() > 4) {
        std::string ending(name.substr(name.size() - 4));
        std::transform(ending.begin(), ending.end(), ending.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
        if (ending == ".exe")
            name.remove_suffix(4);
    }
    return std::string(name);
}

std::string utc_timestamp(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    // `floor` rounds towards the past even before 1970, which keeps the time of day non-negative:
    // half a second before the epoch is 1969-12-31T23:59:59Z.
    const sys_seconds seconds = floor<std::chrono::seconds>(when);
    const sys_days day = floor<days>(seconds);
    const year_month_day date{day};
    const hh_mm_ss<std::chrono::seconds> time{seconds - day};
    const auto two = [](long long value) {
        return (value < 10 ? "0" : "") + std::to_string(value);
    };
    return std::to_string(static_cast<int>(date.year())) + "-" +
           two(static_cast<unsigned>(date.month())) + "-" + two(static_cast<unsigned>(date.day())) +
           "T" + two(time.hours().count()) + ":" + two(time.minutes().count()) + ":" +
           two(time.seconds().count()) + "Z";
}

SplitOutput split_abort_report(std::string_view output) {
    static constexpr std::string_view start = "\nthread '";
    // Searches from the end, so the last line that looks like a header starts the report and
    // earlier ones stay in the printed part. The step at 0 is needed because `at - 1` would wrap
    // to `npos` and start the search over from the end.
    for (std::size_t at = output.rfind(start); at != std::string_view::npos;
         at = at == 0 ? std::string_view::npos : output.rfind(start, at - 1)) {
        const std::string_view header = first_line(output.substr(at + 1));
        // A header needs a closing parenthesis before " panicked at " and a final colon. In "hi",
        // then "thread 't' (7) panicked at a.cpp:3:", then "boom", the printed part is "hi" and
        // the report starts at "thread"; the line feed between them belongs to neither.
        if (header.find(") panicked at ") != std::string_view::npos && header.ends_with(':'))
            return SplitOutput{output.substr(0, at), output.substr(at + 1)};
    }
    return SplitOutput{output, {}};
}

PlatformResult<std::unique_ptr<JunitFile>> JunitFile::create(const std::string& path,
                                                             std::string suite_name,
                                                             bool locations) {
    std::unique_ptr<JunitFile> junit(new JunitFile());
    // Exactly one of `in_place_` and `file_` is set on success, and `finish` relies on that. A
    // report file that cannot be created fails here, not after the cases have run.
    if (output_target(path) == OutputTarget::in_place) {
        junit->in_place_ = path;
    } else {
        PlatformResult<std::unique_ptr<ReportFile>> file = ReportFile::create(path);
        if (!file)
            return err(std::move(file).error());
        junit->file_ = std::move(file).value();
    }
    junit->suite_.name = std::move(suite_name);
    junit->suite_.hostname = host_name();
    // Taken at creation, so the timestamp tells when the report was opened, not when it was
    // written.
    junit->suite_.timestamp = utc_timestamp(std::chrono::system_clock::now());
    junit->suite_.locations = locations;
    return junit;
}

JunitFile::~JunitFile() = default;

void JunitFile::add(JunitFileCase completed) {
    cases_.push_back(std::move(completed));
}

PlatformResult<void> JunitFile::finish(std::chrono::nanoseconds elapsed) {
    suite_.time = elapsed;
    // Parallel runs report in completion order; the file lists cases by name, as the table does.
    std::stable_sort(cases_.begin(), cases_.end(),
                     [](const JunitFileCase& a, const JunitFileCase& b) {
                         return a.descriptor->name < b.descriptor->name;
                     });
    const std::string document = junit_file_document(suite_, cases_);
    if (in_place_)
        return write_in_place(*in_place_, document);
    // The commit follows only a complete write; after a failed one the error is returned and
    // `commit` is not called.
    if (auto written = file_->write(document); !written)
        return written;
    return file_->commit();
}

}  // namespace caserun
