// Colour in whole runs of the sample suite, with its standard output a pipe: which terminal
// writer the environment selects decides whether colour bytes reach the stream.

#include <gtest/gtest.h>

#include "selftest/runner/sample_suite_run.h"
#include "selftest/runner/terminal/terminfo_search_fixture.h"

namespace caserun::testing {
namespace {

// Two results and the summary, each coloured word wrapped in `on` and `off`.
std::string coloured_run(const std::string& green, const std::string& yellow,
                         const std::string& off) {
    // `green` marks both the passed test and the summary, `yellow` the ignored test. Three empty
    // strings give the plain report, and the two selected tests are taken off the filtered count.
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

// Makes the chosen writer visible in the bytes: "<32>" comes from the private description,
// "\x1b[32m" from the built-in ANSI sequences, and no bytes at all from the console writer or from
// colour being off.
class ReportColour : public TerminfoTree {
  protected:
    void SetUp() override {
        TerminfoTree::SetUp();
        TerminfoSource source;
        source.names = "xdemo";
        source.numbers = {{"colors", 8}};
        // The markers expand with the colour number: green (2) becomes "<32>" and yellow (3)
        // becomes "<33>".
        source.strings = {{"setaf", "<3%p1%d>"}, {"setab", "<4%p1%d>"}, {"sgr0", "<0>"}};
        put("db/x/xdemo", TerminfoBuilder::build(source));
        // TERMINFO_DIRS points at this empty directory, so a name missing from "db" is not found
        // through that variable either.
        std::filesystem::create_directories(root_ / "empty");
    }

    // `colour` empty: no `--color` on the command line.
    SuiteRun run(const std::string& colour, const std::string& term, const std::string& msyscon,
                 const EnvList& conventions = {}) {
        std::vector<std::string> arguments = {"--test-threads", "1"};
        if (!colour.empty())
            arguments.insert(arguments.end(), {"--color", colour});
        arguments.insert(arguments.end(), {"--exact", "ignored_case", "passes"});
        // The colour conventions are blanked so that values inherited from a developer's shell or
        // a CI job cannot decide the result.
        EnvList env = {
            {"TERM", term},       {"TERMINFO", path("db")}, {"TERMINFO_DIRS", path("empty")},
            {"MSYSCON", msyscon}, {"NO_COLOR", ""},         {"CLICOLOR_FORCE", ""},
            {"FORCE_COLOR", ""}};
        // These come after the blank defaults and may repeat a name, so a row with FORCE_COLOR set
        // needs the later entry to win.
        env.insert(env.end(), conventions.begin(), conventions.end());
        return run_sample(arguments, env);
    }
};

TEST_F(ReportColour, AlwaysWritesTheDescriptionsSequencesIntoARedirectedStream) {
    SuiteRun result = run("always", "xdemo", "");
    EXPECT_EQ(result.out, coloured_run("<32>", "<33>", "<0>"));
    EXPECT_EQ(result.status, 0u);
}

TEST_F(ReportColour, MinttyFallbackWritesAnsiSequences) {
    // The terminal name has no entry in "db"; MSYSCON is what separates this run from the plain
    // one in ConsoleWriterAddsNoBytes.
    SuiteRun result = run("always", "caserun-no-such-terminal", "mintty.exe");
    EXPECT_EQ(result.out, coloured_run("\x1b[32m", "\x1b[33m", "\x1b[0m"));
}

// Without a description the console writer colours through the console alone, so forced
// colour leaves a redirected stream plain.
TEST_F(ReportColour, ConsoleWriterAddsNoBytes) {
    EXPECT_EQ(run("always", "caserun-no-such-terminal", "").out, coloured_run("", "", ""));
    // An empty TERM ends the same way as an unknown one.
    EXPECT_EQ(run("always", "", "").out, coloured_run("", "", ""));
}

TEST_F(ReportColour, AutoAndNeverLeaveAPipePlain) {
    // The description is available here, so the plain output comes from the colour choice and not
    // from a failed lookup.
    EXPECT_EQ(run("auto", "xdemo", "").out, coloured_run("", "", ""));
    EXPECT_EQ(run("never", "xdemo", "").out, coloured_run("", "", ""));
}

// One row of the table: the inputs of a run and the three sequences expected in its report. Three
// empty sequences mean that no colour is expected.
struct ConventionCase {
    const char* label;
    const char* colour;  // empty: no `--color`
    const char* term;
    // Added after the blank defaults in run(); a convention not named here stays empty.
    EnvList conventions;
    const char* green;
    const char* yellow;
    const char* off;
};

// GoogleTest finds this overload through the namespace of the type and prints the label in place
// of the raw bytes of the struct.
void PrintTo(const ConventionCase& value, std::ostream* out) {
    *out << value.label;
}

// TEST_P needs a parameter interface beside the fixture; adding it here keeps run() and the
// private description from ReportColour.
class ColourConventions : public ReportColour,
                          public ::testing::WithParamInterface<ConventionCase> {};

// A CI job's log is a pipe, with or without `TERM`: forcing colour gives plain ANSI sequences
// there, whatever description `TERM` names, `NO_COLOR` turns the automatic choice off, and
// `--color` on the command line still decides.
TEST_P(ColourConventions, DecideTheAutomaticChoice) {
    const ConventionCase& row = GetParam();
    // MSYSCON is empty in every row, so the ANSI sequences expected below come from forcing and
    // not from the mintty fallback.
    SuiteRun result = run(row.colour, row.term, "", row.conventions);
    EXPECT_EQ(result.out, coloured_run(row.green, row.yellow, row.off));
    EXPECT_EQ(result.status, 0u);
}

// Forcing yields ANSI even beside "always" with a usable description, while "always" without
// forcing yields the description's "<32>". FORCE_COLOR set to "0" does not force. The label also
// becomes the test name, so it must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, ColourConventions,
    ::testing::Values(
        ConventionCase{"force_color_without_term",
                       "",
                       "",
                       {{"FORCE_COLOR", "1"}},
                       "\x1b[32m",
                       "\x1b[33m",
                       "\x1b[0m"},
        ConventionCase{"clicolor_force_unknown_term",
                       "auto",
                       "caserun-no-such-terminal",
                       {{"CLICOLOR_FORCE", "1"}},
                       "\x1b[32m",
                       "\x1b[33m",
                       "\x1b[0m"},
        ConventionCase{"force_in_a_pipe_passes_over_the_description",
                       "",
                       "xdemo",
                       {{"FORCE_COLOR", "3"}},
                       "\x1b[32m",
                       "\x1b[33m",
                       "\x1b[0m"},
        ConventionCase{"always_and_force_in_a_pipe",
                       "always",
                       "xdemo",
                       {{"CLICOLOR_FORCE", "1"}},
                       "\x1b[32m",
                       "\x1b[33m",
                       "\x1b[0m"},
        ConventionCase{"always_forced_without_term",
                       "always",
                       "",
                       {{"FORCE_COLOR", "true"}},
                       "\x1b[32m",
                       "\x1b[33m",
                       "\x1b[0m"},
        ConventionCase{"force_color_zero", "", "", {{"FORCE_COLOR", "0"}}, "", "", ""},
        ConventionCase{"never_beats_force", "never", "", {{"CLICOLOR_FORCE", "1"}}, "", "", ""},
        ConventionCase{"no_color_beats_force",
                       "",
                       "xdemo",
                       {{"NO_COLOR", "1"}, {"FORCE_COLOR", "1"}},
                       "",
                       "",
                       ""},
        ConventionCase{"always_beats_no_color",
                       "always",
                       "xdemo",
                       {{"NO_COLOR", "1"}},
                       "<32>",
                       "<33>",
                       "<0>"}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

}  // namespace
}  // namespace caserun::testing
