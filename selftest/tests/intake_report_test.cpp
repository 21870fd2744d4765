// The alarm-intake suite end to end: its whole report and exit status against the bundled tool
// and against a tool double that fails a case. The suite runs under a runner whose durations
// and thread numbers are fixed, so that every byte can be compared with its golden file
// (selftest/golden/intake_*.txt).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "launcher/launcher.h"
#include "scratch/file_ops.h"
#include "selftest/support/golden.h"
#include "selftest/support/test_paths.h"
#include "selftest/tests/cases_file.h"

namespace {

// The answer is fixed when the test is built, from the suffix its executables carry, and it picks
// the path separator expected in a failure report.
bool windows_build() {
    return std::string(CASERUN_TEST_EXE_SUFFIX) == ".exe";
}

// Two lowercase digits per byte, high half first, so "b\n" becomes "620a". This lets a newline or
// any other byte travel in an environment variable.
std::string hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (const char c : bytes) {
        // Without the cast, a byte of 0x80 or more would be negative where char is signed, and the
        // shifted value would index before the start of the table.
        text.push_back(digits[static_cast<unsigned char>(c) >> 4]);
        text.push_back(digits[static_cast<unsigned char>(c) & 0xF]);
    }
    return text;
}

// Runs the suite to its end with `tool` set as its vorn binary and `env` applied after that, and
// returns the captured output and status.
caserun::CapturedRun run_suite(
    const std::string& tool, std::initializer_list<std::string_view> args,
    std::initializer_list<std::pair<const char*, std::string>> env = {}) {
    caserun::LaunchDescription suite{caserun::testing::helper_program("intake_suite"), {}, {}, {}};
    caserun::add_args(suite, args);
    caserun::set_env(suite, "CASERUN_BIN_vorn", tool);
    for (const auto& [name, value] : env)
        caserun::set_env(suite, name, value);
    caserun::PlatformResult<caserun::CapturedRun> run = caserun::run_captured(suite);
    EXPECT_TRUE(run.ok()) << run.error().debug_text();
    // An EXPECT is used above because a fatal ASSERT cannot return from a function with a result.
    // After a failed launch the caller goes on with an empty run.
    return run.ok() ? std::move(run).value() : caserun::CapturedRun{};
}

// Splits at each newline and keeps whatever follows the last one, even when that is nothing:
// "a\nb\n" gives "a", "b" and "", and empty text gives one empty line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    lines.push_back(text.substr(start));
    return lines;
}

TEST(IntakeReport, AllThreeCasesPassAgainstTheBundledTool) {
    const caserun::CapturedRun run =
        run_suite(caserun::testing::vorn_program(), {"--test-threads", "1"});
    EXPECT_TRUE(caserun::testing::matches_golden("intake_all_pass", run.stdout_bytes));
    EXPECT_EQ(run.stderr_bytes, "");
    EXPECT_EQ(run.status, 0u);
}

TEST(IntakeReport, ParallelRunReportsEachCaseOnceInCompletionOrder) {
    const caserun::CapturedRun run =
        run_suite(caserun::testing::vorn_program(), {"--test-threads", "3"});
    std::vector<std::string> lines = lines_of(run.stdout_bytes);
    // Fatal, because the sort below reaches up to index 5 and would run past the end of a shorter
    // report.
    ASSERT_EQ(lines.size(), 9u) << run.stdout_bytes;
    // With three threads the cases may finish in any order, so only their result lines, indexes 2
    // to 4, are sorted. The lines around them must already be in place.
    std::sort(lines.begin() + 2, lines.begin() + 5);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "", "running 3 tests", "test message_file_body_accepted ... ok",
                         "test positional_mangled_body_rejected ... ok",
                         "test stdin_body_accepted ... ok", "",
                         "test result: ok. 3 passed; 0 failed; 0 ignored; 0 measured; 0 filtered "
                         "out; finished in 0.00s",
                         "", ""}));
    EXPECT_EQ(run.status, 0u);
}

TEST(IntakeReport, AFailedCaseShowsItsAbortReportAndEndsWithStatus101) {
    const caserun::CapturedRun run =
        run_suite(caserun::testing::helper_program("tool_double"), {"--test-threads", "1", "stdin"},
                  {{"DOUBLE_EXIT_CODE", "1"},
                   {"DOUBLE_STDOUT_HEX", hex("a")},
                   {"DOUBLE_STDERR_HEX", hex("b\n")},
                   {"CASERUN_BACKTRACE", "0"}});
    EXPECT_TRUE(caserun::testing::matches_golden("intake_failed_case", run.stdout_bytes));
    // The report names the line and column of the cases file's `fail`.
    const std::string source =
        windows_build() ? "tests\\new_alarm_intake.cpp" : "tests/new_alarm_intake.cpp";
    // The position is looked up by the case's name and the opening text of its `fail` call, so no
    // line number is written here.
    const std::string location =
        caserun::testing::location_of("stdin_body_accepted", "fail(\"expected success");
    EXPECT_NE(run.stdout_bytes.find(" panicked at " + source + ":" + location + ":\n"),
              std::string::npos)
        << run.stdout_bytes;
    // The double's own "b\n" must not come through on the suite's stderr.
    EXPECT_EQ(run.stderr_bytes, "");
    // The suite's own failure status, distinct from the 1 the double exits with.
    EXPECT_EQ(run.status, 101u);
}

// The suite itself (not the fixed-duration copy) prints its version when the environment asks,
// whatever its command line says, and runs as ever when the setting is off.
TEST(IntakeReport, PrintsItsVersionOnlyWhenTheEnvironmentAsks) {
    const std::string listing =
        "message_file_body_accepted: test\n"
        "positional_mangled_body_rejected: test\n"
        "stdin_body_accepted: test\n\n3 tests, 0 benchmarks\n";
    struct Row {
        const char* value;  // nullptr: unset
        std::vector<std::string> args;
        std::string out;
    };
    const std::string version = "new_alarm_intake " CASERUN_TEST_PROJECT_VERSION "\n";
    // "yes" comes with an unknown option to show that the version is printed before the arguments
    // can be refused. "0", an empty value and an unset variable all count as off.
    const Row rows[] = {
        {"1", {}, version},
        {"yes", {"--no-such-option", "stdin"}, version},
        {"0", {"--list"}, listing},
        {"", {"--list"}, listing},
        {nullptr, {"--list"}, listing},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value == nullptr ? "unset" : row.value);
        caserun::LaunchDescription suite{caserun::testing::suite_program(), {}, {}, {}};
        suite.arguments = row.args;
        if (row.value != nullptr)
            caserun::set_env(suite, "CASERUN_PRINT_VERSION", row.value);
        caserun::PlatformResult<caserun::CapturedRun> run = caserun::run_captured(suite);
        // Fatal, since the lines below read through the result, which holds no run after a failed
        // launch.
        ASSERT_TRUE(run.ok()) << run.error().debug_text();
        EXPECT_EQ(run->stdout_bytes, row.out);
        EXPECT_EQ(run->stderr_bytes, "");
        EXPECT_EQ(run->status, 0u);
    }
}

}  // namespace
