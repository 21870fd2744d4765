#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner/report/report.h"
#include "selftest/runner/report/report_test_cases.h"

namespace caserun {
namespace {

using namespace caserun::testing;

std::string listing(OutputFormat format, const std::vector<CaseDescriptor>& selected) {
    RunConfig config = plain_config(format);
    // Listings never use colour, whatever the choice.
    config.color = ColorChoice::always;
    std::string record;
    auto listed = list_selected_cases(
        config, selected,
        std::make_unique<RecordingWriter>(record, RecordingWriter::Options().as_terminal()));
    // An EXPECT, since the ASSERT macros cannot be used in a function that returns a value; the
    // message, and with it error(), is evaluated only on failure.
    EXPECT_TRUE(listed) << listed.error().debug_text();
    return record;
}

TEST(Listing, PrettyListsEntriesThenTheCounts) {
    const std::vector<CaseDescriptor> three{case_alpha, case_beta, case_skipped};
    EXPECT_EQ(listing(OutputFormat::pretty, three),
              "alpha: test\nbeta: test\nskipped: test\n\n3 tests, 0 benchmarks\n");
    EXPECT_EQ(listing(OutputFormat::pretty, {case_gamma}), "gamma: test\n\n1 test, 0 benchmarks\n");
    // The blank line before the counts belongs to the entries, so an empty selection starts
    // directly with the counts.
    EXPECT_EQ(listing(OutputFormat::pretty, {}), "0 tests, 0 benchmarks\n");
}

TEST(Listing, JunitListsLikePretty) {
    EXPECT_EQ(listing(OutputFormat::junit, {case_alpha, case_beta}),
              "alpha: test\nbeta: test\n\n2 tests, 0 benchmarks\n");
}

TEST(Listing, TerseListsOnlyTheEntries) {
    EXPECT_EQ(listing(OutputFormat::terse, {case_alpha, case_beta, case_gamma}),
              "alpha: test\nbeta: test\ngamma: test\n");
    EXPECT_EQ(listing(OutputFormat::terse, {}), "");
}

TEST(Listing, WriterErrorStopsTheListing) {
    std::string record;
    // Operation 3 is the write of the second entry.
    auto listed = list_selected_cases(
        plain_config(), std::vector<CaseDescriptor>{case_alpha, case_beta, case_gamma},
        std::make_unique<RecordingWriter>(record, RecordingWriter::Options().failing_at(3)));
    ASSERT_FALSE(listed);
    // The caller gets the writer's own error back, and the refused entry leaves no partial text.
    EXPECT_EQ(listed.error().debug_text(), RecordingWriter::refusal().debug_text());
    EXPECT_EQ(record, "alpha: test\n");
}

}  // namespace
}  // namespace caserun
