// The fan-out of a run's steps: the report hears each step first, then every listener in
// order; the first error stops the step there; every listener gets the whole result.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "runner/run_events.h"

namespace caserun {
namespace {

// Writes "<name> <step>" to a journal shared by all sinks; fails the step named in `fail_at`.
class JournalSink final : public RunEventSink {
  public:
    // The sink keeps a reference to the journal, so the journal must outlive it. An empty
    // `fail_at` means that no step fails.
    JournalSink(std::string name, std::vector<std::string>& journal,
                std::string fail_at = std::string())
        : name_(std::move(name)), journal_(journal), fail_at_(std::move(fail_at)) {}

    PlatformResult<void> filtered_out(std::uint64_t count) override {
        return note("filtered_out " + std::to_string(count));
    }
    // A run without a seed is written as "-", so a lost seed shows up in the line.
    PlatformResult<void> run_start(std::uint64_t count,
                                   std::optional<std::uint64_t> seed) override {
        return note("run_start " + std::to_string(count) + " " +
                    (seed ? std::to_string(*seed) : "-"));
    }
    PlatformResult<void> case_start(const CaseDescriptor& descriptor) override {
        return note("case_start " + std::string(descriptor.name));
    }
    PlatformResult<void> case_slow(const CaseDescriptor& descriptor) override {
        return note("case_slow " + std::string(descriptor.name));
    }
    // Message and output are part of the line, so a sink that received an already emptied result
    // would write a different one.
    PlatformResult<void> case_result(CompletedCase completed) override {
        return note("case_result " + std::string(completed.descriptor->name) + " " +
                    completed.result.message + " " + completed.output);
    }

  private:
    // The line is written before the step is refused, so the journal shows that the failing sink
    // was reached. `fail_at` is compared as a prefix: "case_result" matches "case_result a_case
    // why printed".
    PlatformResult<void> note(const std::string& step) {
        journal_.push_back(name_ + " " + step);
        // Each string starts with the empty string, so without the first check a sink with no
        // `fail_at` would refuse every step.
        if (!fail_at_.empty() && step.starts_with(fail_at_))
            return err(PlatformError::fixed(ErrorKind::Other, "refused"));
        return {};
    }

    std::string name_;
    std::vector<std::string>& journal_;
    std::string fail_at_;
};

// Only the address of the descriptor is stored; it must stay alive as long as the result is in
// use. Message and output are both filled so that the journal can show whether each arrives.
CompletedCase completed_case(const CaseDescriptor& descriptor) {
    CompletedCase completed;
    completed.descriptor = &descriptor;
    completed.result.kind = CaseResult::Kind::failed_with_message;
    completed.result.message = "why";
    completed.output = "printed";
    return completed;
}

// One journal for three sinks makes the order between them visible, which separate journals could
// not show.
TEST(RunEventFanOut, ReportFirstThenEachListenerWithTheWholeResult) {
    std::vector<std::string> journal;
    JournalSink report("report", journal);
    JournalSink first("first", journal);
    JournalSink second("second", journal);
    RunEventFanOut fan_out(report);
    // The report passed to the constructor does not count as a listener.
    EXPECT_FALSE(fan_out.has_listeners());
    fan_out.add_listener(first);
    fan_out.add_listener(second);
    EXPECT_TRUE(fan_out.has_listeners());

    CaseDescriptor descriptor;
    descriptor.name = "a_case";
    ASSERT_TRUE(fan_out.filtered_out(2));
    ASSERT_TRUE(fan_out.run_start(1, 7));
    ASSERT_TRUE(fan_out.case_start(descriptor));
    ASSERT_TRUE(fan_out.case_slow(descriptor));
    ASSERT_TRUE(fan_out.case_result(completed_case(descriptor)));

    // The lines are grouped by step, not by sink: a step reaches all three before the next one
    // begins.
    const std::vector<std::string> expected = {
        "report filtered_out 2",
        "first filtered_out 2",
        "second filtered_out 2",
        "report run_start 1 7",
        "first run_start 1 7",
        "second run_start 1 7",
        "report case_start a_case",
        "first case_start a_case",
        "second case_start a_case",
        "report case_slow a_case",
        "first case_slow a_case",
        "second case_slow a_case",
        "report case_result a_case why printed",
        "first case_result a_case why printed",
        "second case_result a_case why printed",
    };
    EXPECT_EQ(journal, expected);
}

// The case result is refused once by the report and once by the first listener. The second
// listener must stay silent both times, and the caller must get the refusing sink's own error.
TEST(RunEventFanOut, TheFirstErrorStopsTheStep) {
    CaseDescriptor descriptor;
    descriptor.name = "a_case";
    for (const char* failing : {"report", "first"}) {
        std::vector<std::string> journal;
        const std::string report_fails = std::string(failing) == "report" ? "case_result" : "";
        const std::string first_fails = std::string(failing) == "first" ? "case_result" : "";
        JournalSink report("report", journal, report_fails);
        JournalSink first("first", journal, first_fails);
        JournalSink second("second", journal);
        RunEventFanOut fan_out(report);
        fan_out.add_listener(first);
        fan_out.add_listener(second);

        const PlatformResult<void> result = fan_out.case_result(completed_case(descriptor));
        ASSERT_FALSE(result) << failing;
        EXPECT_EQ(result.error().display_text(), "refused");
        // The report's line is there in both rounds, because a sink writes before it refuses. With
        // "first" failing, one more line follows.
        std::vector<std::string> expected = {"report case_result a_case why printed"};
        if (std::string(failing) == "first")
            expected.push_back("first case_result a_case why printed");
        EXPECT_EQ(journal, expected) << failing;
    }
}

}  // namespace
}  // namespace caserun
