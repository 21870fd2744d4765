// The "junit" format: nothing but the declaration until the run ends, then the rest of the
// document in one line.

#include "runner/report/formatter.h"

#include <initializer_list>
#include <vector>

#include "runner/report/json_text.h"
#include "runner/report/xml_text.h"

namespace caserun {

namespace {

// Supplies the `classname` attribute of a test case. The return after the switch covers a value
// outside the named enumerators, which is then written as "unit".
std::string_view class_of(CaseKind kind) {
    switch (kind) {
        case CaseKind::unit:
            return "unit";
        case CaseKind::integration:
            return "integration";
        case CaseKind::doctest:
            return "doctest";
    }
    return "unit";
}

std::string decimal(std::uint64_t value) {
    return std::to_string(value);
}

// One finished case, held until `run_finish` turns it into XML. The descriptor is kept by pointer
// and must stay alive until then, while the output arrives as a view and is copied into an owned
// string.
struct StoredResult {
    const CaseDescriptor* descriptor;
    CaseResult result;
    std::chrono::nanoseconds exec_time;
    std::string output;
};

// Holds results back because the opening `<testsuite>` tag carries the totals, and those come with
// the tally passed to `run_finish`. `case_result` therefore only stores, and `run_finish` does the
// writing.
class JunitFormatter final : public ReportFormatter {
  public:
    explicit JunitFormatter(TerminalWriter& out) : out_(out) {}

    // A listing in this format goes through the pretty formatter; these stay silent.
    PlatformResult<void> discovery_start() override { return {}; }
    PlatformResult<void> case_discovered(const CaseDescriptor&) override { return {}; }
    PlatformResult<void> discovery_finish(const DiscoveryCounts&) override { return {}; }

    // No line feed follows the declaration, so the elements from `run_finish` continue on the same
    // line. The count and the shuffle seed have no place in this format.
    PlatformResult<void> run_start(std::uint64_t, std::optional<std::uint64_t>) override {
        return out_.write(R"(<?xml version="1.0" encoding="UTF-8"?>)");
    }

    PlatformResult<void> case_start(const CaseDescriptor&) override { return {}; }
    PlatformResult<void> case_slow(const CaseDescriptor&) override { return {}; }

    PlatformResult<void> case_result(const CaseDescriptor& descriptor, const CaseResult& result,
                                     std::optional<std::chrono::nanoseconds> exec_time,
                                     std::string_view output, const RunTally&) override {
        // A case without a measured time is stored as zero, which `real_text` later writes as
        // time="0".
        results_.push_back({&descriptor, result, exec_time.value_or(std::chrono::nanoseconds(0)),
                            std::string(output)});
        return {};
    }

    // Writes the start tags, the stored cases in the order they finished, and the end tags. The
    // value is true when no case failed; a write error stops the document at that point and is
    // returned instead of the verdict.
    PlatformResult<bool> run_finish(const RunTally& tally) override {
        // The list is moved out, and `clear` then gives the moved-from vector a definite empty
        // state, so these results cannot be written twice.
        const std::vector<StoredResult> results = std::move(results_);
        results_.clear();
        if (auto written = write({"<testsuites>", suite_start_tag(tally)}); !written) {
            return err(std::move(written).error());
        }
        for (const StoredResult& stored : results) {
            if (auto written = write_result(stored, tally.show_output); !written) {
                return err(std::move(written).error());
            }
        }
        if (auto written =
                write({"<system-out/>", "<system-err/>", "</testsuite>", "</testsuites>", "\n"});
            !written) {
            return err(std::move(written).error());
        }
        return tally.failed_count == 0;
    }

  private:
    // Builds the tag from the tally, not from the stored cases: 1 failed, 5 in total and 2 ignored
    // give failures="1" tests="5" skipped="2". `errors` stays 0 because every failed case is
    // counted under `failures`.
    static std::string suite_start_tag(const RunTally& tally) {
        return R"(<testsuite name="test" package="test" id="0" errors="0" failures=")" +
               decimal(tally.failed_count) + R"(" tests=")" + decimal(tally.total) +
               R"(" skipped=")" + decimal(tally.ignored_count) + R"(" >)";
    }

    // Leaves the tag open, without ">" or "/>", so that `write_result` can choose between an
    // element with content and an empty one.
    static std::string testcase_start(const StoredResult& stored) {
        return R"(<testcase classname=")" +
               xml_attribute_value(class_of(stored.descriptor->case_kind)) + R"(" name=")" +
               xml_attribute_value(stored.descriptor->name) + R"(" time=")" +
               real_text(seconds_of(stored.exec_time)) + '"';
    }

    // Maps one result to its element. A passing case shows its output only when `show_output` is
    // set, whereas the two assert failures pass theirs on regardless of that flag.
    PlatformResult<void> write_result(const StoredResult& stored, bool show_output) {
        const std::string start = testcase_start(stored);
        switch (stored.result.kind) {
            case CaseResult::Kind::ok:
                if (show_output && !stored.output.empty()) {
                    return write({start, "><system-out>", xml_cdata_form(stored.output),
                                  "</system-out>", "</testcase>"});
                }
                return write({start, "/>"});
            case CaseResult::Kind::failed:
                // The temporary made by `start + '>'` lives until the end of this full expression,
                // so the view parameter stays valid for the whole call.
                return write_failure(start + '>', R"(<failure type="assert"/>)", stored.output);
            case CaseResult::Kind::failed_with_message:
                return write_failure(start + '>',
                                     R"(<failure message=")" +
                                         xml_attribute_value(stored.result.message) +
                                         R"(" type="assert"/>)",
                                     stored.output);
            case CaseResult::Kind::failed_time_limit:
                return write({start + '>', R"(<failure type="timeout"/>)", "</testcase>"});
            // An ignored case gets no element of its own and shows up only in the `skipped` count
            // of the start tag.
            case CaseResult::Kind::ignored:
                return {};
        }
        return {};
    }

    // Completes a test case whose start tag is already closed with ">". Empty output leaves out
    // the `<system-out>` element altogether.
    PlatformResult<void> write_failure(std::string_view start, std::string_view failure,
                                       std::string_view output) {
        if (output.empty())
            return write({start, failure, "</testcase>"});
        return write({start, failure, "<system-out>", xml_cdata_form(output), "</system-out>",
                      "</testcase>"});
    }

    // Each fragment is one write; the first error ends the sequence.
    PlatformResult<void> write(std::initializer_list<std::string_view> fragments) {
        for (const std::string_view fragment : fragments) {
            if (auto written = out_.write(fragment); !written)
                return written;
        }
        return {};
    }

    TerminalWriter& out_;
    std::vector<StoredResult> results_;
};

}  // namespace

std::unique_ptr<ReportFormatter> make_junit_formatter(TerminalWriter& out) {
    return std::make_unique<JunitFormatter>(out);
}

}  // namespace caserun
