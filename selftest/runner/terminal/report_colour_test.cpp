// Colour in whole runs of the sample suite, with its standard output a pipe: which terminal
// writer the environment selects decides whether colour bytes reach the stream.

#include <gtest/gtest.h>

#include "runner/sample_suite_run.h"
#include "runner/terminal/terminfo_search_fixture.h"

namespace caserun::testing {
namespace {

// Two results and the summary, each coloured word wrapped in `on` and `off`.
std::string coloured_run(const std::string& green, const std::string& yellow,
                         const std::string& off) {
    return "\nrunning 2 tests\n"
           "test ignored_case ... " +
           yellow + "ignored" + off +
           "\n"
           "test passes ... " +
           green + "ok" + off +
           "\n"
           "\ntest result: " +
           green + "ok" + off + ". 1 passed; 0 failed; 1 ignored; 0 measured; " +
           std::to_string(sample_case_count - 2) + " filtered out; finished in 0.00s\n\n";
}

class ReportColour : public TerminfoTree {
  protected:
    void SetUp() override {
        TerminfoTree::SetUp();
        TerminfoSource source;
        source.names = "xdemo";
        source.numbers = {{"colors", 8}};
        source.strings = {{"setaf", "<3%p1%d>"}, {"setab", "<4%p1%d>"}, {"sgr0", "<0>"}};
        put("db/x/xdemo", TerminfoBuilder::build(source));
        std::filesystem::create_directories(root_ / "empty");
    }

    SuiteRun run(const std::string& colour, const std::string& term, const std::string& msyscon) {
        return run_sample(
            {"--test-threads", "1", "--color", colour, "--exact", "ignored_case", "passes"},
            {{"TERM", term},
             {"TERMINFO", path("db")},
             {"TERMINFO_DIRS", path("empty")},
             {"MSYSCON", msyscon}});
    }
};

TEST_F(ReportColour, AlwaysWritesTheDescriptionsSequencesIntoARedirectedStream) {
    SuiteRun result = run("always", "xdemo", "");
    EXPECT_EQ(result.out, coloured_run("<32>", "<33>", "<0>"));
    EXPECT_EQ(result.status, 0u);
}

TEST_F(ReportColour, MinttyFallbackWritesAnsiSequences) {
    SuiteRun result = run("always", "caserun-no-such-terminal", "mintty.exe");
    EXPECT_EQ(result.out, coloured_run("\x1b[32m", "\x1b[33m", "\x1b[0m"));
}

// Without a description the console writer colours through the console alone, so forced
// colour leaves a redirected stream plain.
TEST_F(ReportColour, ConsoleWriterAddsNoBytes) {
    EXPECT_EQ(run("always", "caserun-no-such-terminal", "").out, coloured_run("", "", ""));
    EXPECT_EQ(run("always", "", "").out, coloured_run("", "", ""));
}

TEST_F(ReportColour, AutoAndNeverLeaveAPipePlain) {
    EXPECT_EQ(run("auto", "xdemo", "").out, coloured_run("", "", ""));
    EXPECT_EQ(run("never", "xdemo", "").out, coloured_run("", "", ""));
}

}  // namespace
}  // namespace caserun::testing
