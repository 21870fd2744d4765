// The JUnit file as CI consumers read it: xmllint, junitparser (Python), junit2json,
// junit-report-merger and xunit-viewer (npm, installed with `npm install --prefix <dir>` into
// CASERUN_TEST_TOOLS_DIR, by default <build>/test-tools). A test whose consumer is absent is
// skipped and says which. Also: a run killed in the middle leaves no file under the name.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "base/environment.h"
#include "runner/report/report_file.h"
#include "selftest/runner/sample_suite_run.h"
#include "selftest/support/double_runs.h"

extern char** environ;

namespace caserun::testing {
namespace {

std::string tools_dir() {
    if (std::optional<std::string> dir = get_env_text("CASERUN_TEST_TOOLS_DIR"))
        return *dir;
    return join(build_dir(), "test-tools");
}

// The program, or empty when it is not installed.
std::string npm_tool(std::string_view name) {
    const std::string path = join(join(join(tools_dir(), "node_modules"), ".bin"), name);
    return std::filesystem::exists(path) ? path : std::string();
}

CapturedRun run_program(const std::string& program, std::vector<std::string> arguments) {
    LaunchDescription description;
    description.program = program;
    description.arguments = std::move(arguments);
    return run_or_fail(description);
}

bool python_has_junitparser() {
    if (!std::filesystem::exists("/usr/bin/python3"))
        return false;
    return run_program("/usr/bin/python3", {"-c", "import junitparser"}).status == 0;
}

constexpr const char* junitparser_dump = R"(import sys
from junitparser import JUnitXml
for suite in JUnitXml.fromfile(sys.argv[1]):
    print(suite.name, suite.tests, suite.failures, suite.errors, suite.skipped)
    for case in suite:
        print(' ', case.classname, case.name, case.time,
              [(type(r).__name__, r.message) for r in case.result], repr(case.system_out))
)";

// Two documents of two builds: one failing run, one passing.
class JunitConsumers : public ::testing::Test {
  protected:
    void SetUp() override {
        const SuiteRun failing = run_sample(
            {"--exact", "fails_with_message", "passes", "prints_then_passes"},
            {{"CASERUN_JUNIT_FILE", failing_path()}, {"CASERUN_JUNIT_SUITE", "build_a"}});
        ASSERT_EQ(failing.status, 101u) << failing.err;
        const SuiteRun passing =
            run_sample({"--exact", "passes"},
                       {{"XML_OUTPUT_FILE", passing_path()}, {"CASERUN_JUNIT_SUITE", "build_b"}});
        ASSERT_EQ(passing.status, 0u) << passing.err;
    }
    std::string failing_path() const { return files_.path("a.xml"); }
    std::string passing_path() const { return files_.path("b.xml"); }
    ToolFiles files_;
};

TEST_F(JunitConsumers, XmllintAcceptsBothDocuments) {
    if (!std::filesystem::exists("/usr/bin/xmllint"))
        GTEST_SKIP() << "xmllint is not installed (Debian package libxml2-utils)";
    const CapturedRun checked =
        run_program("/usr/bin/xmllint", {"--noout", failing_path(), passing_path()});
    EXPECT_EQ(checked.stderr_bytes, "");
    EXPECT_EQ(checked.status, 0u);
}

TEST_F(JunitConsumers, JunitparserReadsTheFailureAndTheOutput) {
    if (!python_has_junitparser())
        GTEST_SKIP() << "junitparser is not installed (Debian package python3-junitparser)";
    const CapturedRun read =
        run_program("/usr/bin/python3", {"-c", junitparser_dump, failing_path()});
    EXPECT_EQ(read.stdout_bytes,
              "build_a 3 1 0 0\n"
              "  build_a fails_with_message 0.0 [('Failure', 'expected 42, got 41')] None\n"
              "  build_a passes 0.0 [] None\n"
              "  build_a prints_then_passes 0.0 [] 'shown only with --show-output\\n'\n");
    EXPECT_EQ(read.status, 0u) << read.stderr_bytes;
}

TEST_F(JunitConsumers, Junit2jsonShowsTheFailureMessage) {
    const std::string tool = npm_tool("junit2json");
    if (tool.empty())
        GTEST_SKIP() << "junit2json is not installed in " << tools_dir();
    const CapturedRun read = run_program(tool, {failing_path()});
    ASSERT_EQ(read.status, 0u) << read.stderr_bytes;
    const std::string document = read_whole_file(failing_path());
    const auto attribute = [&](std::string_view name) {
        const std::size_t start = document.find(std::string(name) + "=\"") + name.size() + 2;
        return document.substr(start, document.find('"', start) - start);
    };
    EXPECT_EQ(
        read.stdout_bytes,
        "{\"name\":\"build_a\",\"tests\":3,\"failures\":1,\"errors\":0,\"skipped\":0,\"time\":0,"
        "\"testsuite\":[{\"name\":\"build_a\",\"tests\":3,\"failures\":1,\"errors\":0,"
        "\"skipped\":0,\"time\":0,\"timestamp\":\"" +
            attribute("timestamp") + "\",\"hostname\":\"" + attribute("hostname") +
            "\",\"testcase\":[{\"classname\":\"build_a\",\"name\":\"fails_with_message\","
            "\"time\":0,\"failure\":[{\"inner\":\"thread 'fails_with_message' (7) panicked "
            "at " +
            sample_at(41, 18) +
            ":\\nexpected 42, got 41\\nnote: run with `CASERUN_BACKTRACE=1` environment "
            "variable to display a backtrace\\n\",\"message\":\"expected 42, got 41\","
            "\"type\":\"failure\"}]},{\"classname\":\"build_a\",\"name\":\"passes\","
            "\"time\":0},{\"classname\":\"build_a\",\"name\":\"prints_then_passes\","
            "\"time\":0,\"system-out\":[\"shown only with --show-output\\n\"]}]}]}\n");
}

TEST_F(JunitConsumers, ReportMergerKeepsTheTwoBuildsApart) {
    const std::string tool = npm_tool("junit-report-merger");
    if (tool.empty())
        GTEST_SKIP() << "junit-report-merger is not installed in " << tools_dir();
    if (!python_has_junitparser())
        GTEST_SKIP() << "junitparser is not installed (Debian package python3-junitparser)";
    const std::string merged = files_.path("merged.xml");
    const CapturedRun merging = run_program(tool, {merged, failing_path(), passing_path()});
    ASSERT_EQ(merging.status, 0u) << merging.stdout_bytes << merging.stderr_bytes;
    const CapturedRun read = run_program("/usr/bin/python3", {"-c", junitparser_dump, merged});
    EXPECT_EQ(read.stdout_bytes,
              "build_a 3 1 0 0\n"
              "  build_a fails_with_message 0.0 [('Failure', 'expected 42, got 41')] None\n"
              "  build_a passes 0.0 [] None\n"
              "  build_a prints_then_passes 0.0 [] 'shown only with --show-output\\n'\n"
              "build_b 1 0 0 0\n"
              "  build_b passes 0.0 [] None\n");
}

TEST_F(JunitConsumers, XunitViewerShowsTheFailure) {
    const std::string tool = npm_tool("xunit-viewer");
    if (tool.empty())
        GTEST_SKIP() << "xunit-viewer is not installed in " << tools_dir();
    const CapturedRun shown = run_program(
        tool, {"-r", failing_path(), "-c", "-n", "--clear=false", "-o", files_.path("v.html")});
    ASSERT_EQ(shown.status, 0u) << shown.stderr_bytes;
    EXPECT_NE(shown.stdout_bytes.find("       - expected 42, got 41\n"), std::string::npos)
        << shown.stdout_bytes;
    EXPECT_NE(shown.stdout_bytes.find("2 passed, 1 failure\n"), std::string::npos)
        << shown.stdout_bytes;
}

// Killed while a slow tool double runs, the suite leaves no file under the JUnit file's name.
TEST(JunitFileKilledRun, LeavesNoFileUnderTheName) {
    ToolFiles files;
    const std::string target = files.path("killed.xml");
    const std::string started = files.path("started");
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry)
        variables.emplace_back(*entry);
    for (const std::string& variable :
         {"CASERUN_JUNIT_FILE=" + target, "CASERUN_BIN_vorn=" + helper_program("tool_double"),
          "DOUBLE_RECORD=" + started, std::string("DOUBLE_SLEEP_MS=2000")}) {
        variables.push_back(variable);
    }
    std::vector<char*> environment;
    for (std::string& variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);
    std::string program = helper_program("intake_suite");
    char* arguments[] = {program.data(), nullptr};
    pid_t suite = 0;
    ASSERT_EQ(
        ::posix_spawn(&suite, program.c_str(), nullptr, nullptr, arguments, environment.data()), 0);
    // The double writes its record before it sleeps: from then on the run is under way.
    while (!std::filesystem::exists(started))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(::kill(suite, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(suite, &status, 0), suite);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(std::filesystem::exists(target + "." + std::to_string(suite) + ".tmp"));
}

}  // namespace
}  // namespace caserun::testing
