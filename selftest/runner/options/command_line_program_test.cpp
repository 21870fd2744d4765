// The suite executable's command line from the outside: exit status, standard output and
// standard error of whole runs.

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "launcher/launcher.h"
#include "runner/options/help_text.h"
#include "scratch/scratch_dir.h"
#include "selftest/support/scoped_env.h"
#include "selftest/support/test_paths.h"

namespace caserun {
namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

// Runs the suite with `args` and the `env` overrides; none of the variables the command line
// reads (or the run loop's thread count) is inherited from the test process.
CapturedRun run_suite(const std::vector<std::string>& args, const Env& env = {}) {
    // A named object rather than a temporary, so it stays in scope until the launch below has
    // returned; a temporary would be gone before the child starts.
    const testing::ParserEnvironment clean({"CASERUN_TEST_THREADS", "CASERUN_BACKTRACE"});
    LaunchDescription description;
    description.program = testing::suite_program();
    description.arguments = args;
    // The overrides go into the launch description, one pair at a time, and are meant for the
    // child alone.
    for (const auto& [name, value] : env)
        set_env(description, name, value);
    PlatformResult<CapturedRun> run = run_captured(description);
    // A launch that fails is recorded as a nonfatal failure, because the fatal gtest macros need a
    // function that returns void. The caller gets a default CapturedRun and goes on to its own
    // expectations.
    if (!run) {
        ADD_FAILURE() << "the suite did not start: " << run.error().debug_text();
        return {};
    }
    return std::move(run).value();
}

// Labels a failing row. The quotes keep an empty argument, or one with spaces, visible:
// {"--format", "json"} becomes `"--format" "json" `.
std::string texts(const std::vector<std::string>& values) {
    std::string out;
    for (const std::string& value : values)
        out += "\"" + value + "\" ";
    return out;
}

// The variable alone allows nothing experimental: the `--format json` row below sets it and is
// still refused, because its command line lacks `-Z unstable-options`.
const Env gate_open{{"CASERUN_UNSTABLE", ""}};

// Each row is a whole process run, so these few rows check how a refusal reaches the caller; the
// many error texts belong to the direct parser tests.
TEST(SuiteCommandLine, ARefusedCommandLineIsOneErrorLineAndStatus101) {
    const struct {
        std::vector<std::string> args;
        Env env;
        // Held without the "error: " prefix and the line end, which the comparison in the loop
        // adds.
        std::string error;
    } rows[] = {
        {{"--test-threads", "0"}, {}, "argument for --test-threads must not be 0"},
        {{"--help", "--unknown"}, {}, "Unrecognized option: 'unknown'"},
        {{"--format", "json", "-Z", "unstable-options"},
         {},
         "the option `Z` is accepted only on a development build of the toolchain"},
        {{"--format", "json"},
         gate_open,
         "the \"json\" format is accepted only with `-Z unstable-options` on a development "
         "build of the toolchain"},
        {{"--logfile", "never-created.log", "--ignored", "--include-ignored"},
         {},
         "the options --include-ignored and --ignored are mutually exclusive"},
        // Not valid text: a lone surrogate on Windows, ill-formed UTF-8 on POSIX.
        {{"--list", "\xed\xa0\x80"}, {}, "argument 2 is not valid Unicode text"},
    };
    for (const auto& row : rows) {
        const CapturedRun run = run_suite(row.args, row.env);
        EXPECT_EQ(run.status, 101u) << texts(row.args);
        // Standard error is compared whole, so the row with `--logfile` also shows that a refused
        // command line gives no deprecation warning.
        EXPECT_EQ(run.stderr_bytes, "error: " + row.error + "\n") << texts(row.args);
        EXPECT_EQ(run.stdout_bytes, "") << texts(row.args);
    }
}

// `--format=xml` alone would be refused; beside `--help` it is never examined, so the status is 0
// and not 101.
TEST(SuiteCommandLine, HelpGoesToStandardOutputWithStatus0EvenBesideAMalformedValue) {
    const CapturedRun run = run_suite({"--help", "--format=xml"});
    EXPECT_EQ(run.status, 0u);
    // The text is built from the program path that run_suite launches; another spelling of the
    // path would give a different expected text.
    EXPECT_EQ(run.stdout_bytes, help_text(testing::suite_program()));
    EXPECT_EQ(run.stderr_bytes, "");
}

// Several filters are alternatives: "stdin" picks one case and "message" the other, and neither
// name contains both words. A new suite case whose name contains either word changes this expected
// output.
TEST(SuiteCommandLine, ListingWithFiltersNamesOnlyTheMatchingCases) {
    const CapturedRun run = run_suite({"--list", "stdin", "message"});
    EXPECT_EQ(run.status, 0u);
    // The names do not follow the order of the filters: "message" was given second, yet its case
    // is listed first.
    EXPECT_EQ(run.stdout_bytes,
              "message_file_body_accepted: test\n"
              "stdin_body_accepted: test\n"
              "\n"
              "2 tests, 0 benchmarks\n");
    EXPECT_EQ(run.stderr_bytes, "");
}

TEST(SuiteCommandLine, TheLogfileWarningComesFirstAndHasNoLineEnd) {
    Result<ScratchDir, PathError> scratch = make_scratch_dir();
    // Fatal, because the next line calls path() on the result, which needs a directory that was
    // really made.
    ASSERT_TRUE(scratch.ok()) << scratch.error().debug_text();
    const std::string log_path = testing::join(scratch->path(), "list.log");

    // With `--exact` the filter must equal the whole name, so one case is left and the summary
    // line uses the singular "1 test".
    const CapturedRun run =
        run_suite({"--logfile", log_path, "--list", "--exact", "stdin_body_accepted"});
    EXPECT_EQ(run.status, 0u);
    EXPECT_EQ(run.stderr_bytes, "warning: `--logfile` is deprecated");
    EXPECT_EQ(run.stdout_bytes, "stdin_body_accepted: test\n\n1 test, 0 benchmarks\n");
    // Opened only after the child has ended, and in binary mode so that line ends are compared as
    // written. A file that is absent reads as an empty string and fails the comparison.
    std::ifstream log(log_path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(log), {}), "test stdin_body_accepted\n");
}

// An abort report of the main thread: "\nthread 'main' (<id>) panicked at <file>:<line>:<col>:\n",
// the message and a line end, then the one-time note line. Only the id and the location
// vary, so the rest is compared whole.
void expect_runner_stop(const CapturedRun& run, const std::string& message) {
    EXPECT_EQ(run.status, 101u);
    EXPECT_EQ(run.stdout_bytes, "");
    const std::string& text = run.stderr_bytes;
    const std::string head = "\nthread 'main' (";
    // A failed ASSERT leaves only this helper, so the caller's loop goes on with its next row.
    // Each one also protects the lines after it: once the head has matched, `at` cannot lie beyond
    // the end of the text, where substr would throw.
    ASSERT_EQ(text.substr(0, head.size()), head) << text;
    std::size_t at = head.size();
    const std::size_t id_start = at;
    // The cast is needed because isdigit is undefined for negative char values. The check after
    // the loop demands at least one digit.
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
        ++at;
    ASSERT_GT(at, id_start) << text;
    const std::string panicked = ") panicked at ";
    ASSERT_EQ(text.substr(at, panicked.size()), panicked) << text;
    at += panicked.size();
    // The colons inside a location such as `a.cpp:12:5` are not followed by a line end, so the
    // search stops at the one that closes the header.
    const std::size_t line_end = text.find(":\n", at);
    ASSERT_NE(line_end, std::string::npos) << text;
    const std::string location = text.substr(at, line_end - at);
    EXPECT_NE(location.find(".cpp:"), std::string::npos) << location;
    const std::string rest = text.substr(line_end + 2);
    ASSERT_EQ(rest.substr(0, message.size() + 1), message + "\n") << text;
    const std::string note = rest.substr(message.size() + 1);
    EXPECT_EQ(note.substr(0, 6), "note: ") << text;
    // The first line end must be the last character, which makes the note exactly one line. For an
    // empty note both sides would be npos, so the check before this one is what catches a missing
    // note.
    EXPECT_EQ(note.find('\n'), note.size() - 1) << text;
}

// These settings end the run with an abort report, not with the "error: " line of a refused
// argument. The filter `no_case_matches` selects nothing, so the outcome does not depend on any
// case.
TEST(SuiteCommandLine, MalformedEnvironmentSettingsStopTheRunWithTheirMessage) {
    const struct {
        std::vector<std::string> args;
        Env env;
        std::string message;
    } rows[] = {
        {{"-Z", "unstable-options", "no_case_matches"},
         {{"CASERUN_UNSTABLE", ""}, {"CASERUN_SHUFFLE_SEED", "soon"}},
         "CASERUN_SHUFFLE_SEED is `soon`, should be a number."},
        {{"-Z", "unstable-options", "--report-time", "no_case_matches"},
         {{"CASERUN_UNSTABLE", ""}, {"CASERUN_INTEGRATION_TIME", "500"}},
         "Duration variable CASERUN_INTEGRATION_TIME expected to have 2 numbers separated by "
         "comma, but got 500"},
        {{"-Z", "unstable-options", "--ensure-time", "no_case_matches"},
         {{"CASERUN_UNSTABLE", ""}, {"CASERUN_INTEGRATION_TIME", "fast,slow"}},
         "Duration value in variable CASERUN_INTEGRATION_TIME is expected to be a number, but "
         "got fast"},
        {{"no_case_matches"},
         {{"CASERUN_TEST_THREADS", "0"}},
         "CASERUN_TEST_THREADS is `0`, should be a positive integer."},
        {{"no_case_matches"},
         {{"CASERUN_TEST_THREADS", "many"}},
         "CASERUN_TEST_THREADS is `many`, should be a positive integer."},
    };
    for (const auto& row : rows) {
        // The label takes the last variable of the row, so the malformed setting must stand last
        // and a row's `env` must not be empty.
        SCOPED_TRACE(texts(row.args) + row.env.back().first + "=" + row.env.back().second);
        expect_runner_stop(run_suite(row.args, row.env), row.message);
    }
}

// The values "many" and "500" stop the run in the test above. Here `--test-threads` takes the
// place of the first, and no time option asks for the second, so both runs end with status 0.
TEST(SuiteCommandLine, SettingsOutsideTheirConditionAreNotRead) {
    const struct {
        std::vector<std::string> args;
        Env env;
    } rows[] = {
        {{"--test-threads", "2", "no_case_matches"}, {{"CASERUN_TEST_THREADS", "many"}}},
        {{"no_case_matches"}, {{"CASERUN_INTEGRATION_TIME", "500"}, {"CASERUN_SHUFFLE_SEED", "x"}}},
    };
    for (const auto& row : rows) {
        const CapturedRun run = run_suite(row.args, row.env);
        EXPECT_EQ(run.status, 0u) << texts(row.args);
        EXPECT_EQ(run.stderr_bytes, "") << texts(row.args);
    }
}

}  // namespace
}  // namespace caserun
