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
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/environment.h"
#include "runner/report/report_file.h"
#include "selftest/runner/sample_suite_run.h"
#include "selftest/support/double_runs.h"
#include "selftest/support/threads_in_poll_posix.h"
#include "selftest/tests/cases_file.h"

// Runs the sample suite twice per fixture test to get one JUnit document with a failure and one
// without, hands them to outside programs and compares what those print. SetUp has to succeed
// first, since the test bodies read the files it leaves; an absent consumer turns into a skip. The
// last test works without the fixture: it starts a suite through a raw spawn call, which gives it
// the process id to kill, and then looks at what is left on disk. That spawn call is what needs
// the environment declared here.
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
    // npm links the executables of an installed package into node_modules/.bin below the install
    // prefix.
    const std::string path = join(join(join(tools_dir(), "node_modules"), ".bin"), name);
    return std::filesystem::exists(path) ? path : std::string();
}

// Why a test of the npm reader `name` is skipped, with the command that installs the readers.
std::string npm_tool_missing(std::string_view name) {
    return std::string(name) + " is not installed in " + tools_dir() + " (npm install --prefix " +
           tools_dir() +
           " --no-audit --no-fund junit2json junit-report-merger xunit-viewer; npm is the Debian "
           "package npm)";
}

// The exit status is left to the caller to judge: python_has_junitparser takes a non-zero one as
// an answer, the tests take it as a failure.
CapturedRun run_program(const std::string& program, std::vector<std::string> arguments) {
    LaunchDescription description;
    description.program = program;
    description.arguments = std::move(arguments);
    return run_or_fail(description);
}

bool python_has_junitparser() {
    if (!std::filesystem::exists("/usr/bin/python3"))
        return false;
    // Python exits with a non-zero status when the import raises, so the status alone tells
    // whether the module is there.
    return run_program("/usr/bin/python3", {"-c", "import junitparser"}).status == 0;
}

// Prints one line per suite and one indented line per case. The repr keeps captured output on that
// line, with its line end shown as \n, and gives None where a case has no output. With -c the
// document's path is sys.argv[1].
constexpr const char* junitparser_dump = R"(import sys
from junitparser import JUnitXml
for suite in JUnitXml.fromfile(sys.argv[1]):
    print(suite.name, suite.tests, suite.failures, suite.errors, suite.skipped)
    for case in suite:
        print(' ', case.classname, case.name, case.time,
              [(type(r).__name__, r.message) for r in case.result], repr(case.system_out))
)";

// Which vorn was tested, where each case lives, and its whole failure message.
// `text` as a JSON string's content: only the line end needs a reference here.
std::string json_escaped(const std::string& text) {
    std::string escaped;
    for (const char c : text)
        escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
    return escaped;
}

constexpr const char* junitparser_located = R"(import sys
from junitparser import JUnitXml
for suite in JUnitXml.fromfile(sys.argv[1]):
    print([(p.name, p.value) for p in suite.properties()])
    for case in suite:
        print(case.name, case._elem.get('file'), case._elem.get('line'),
              [r.message for r in case.result])
)";

// The line of the cases file that declares `name`.
std::string case_line(const std::string& name) {
    const std::vector<std::string> lines = source_lines("tests/new_alarm_intake.cpp");
    for (std::size_t at = 0; at < lines.size(); ++at) {
        if (lines[at].starts_with("CASERUN_TEST(" + name + ")"))
            return std::to_string(at + 1);
    }
    ADD_FAILURE() << "no case " << name;
    return {};
}

// The value of the first attribute `name` in the file `path`.
std::string attribute_in(const std::string& path, std::string_view name) {
    const std::string document = read_whole_file(path);
    const std::size_t start = document.find(std::string(name) + "=\"") + name.size() + 2;
    return document.substr(start, document.find('"', start) - start);
}

// Two documents of two builds: one failing run, one passing; and one of the alarm-intake suite
// whose stdin case fails against a tool that wrote a line on each stream.
class JunitConsumers : public ::testing::Test {
  protected:
    void SetUp() override {
        LaunchDescription intake;
        intake.program = helper_program("intake_suite");
        intake.arguments = {"--exact", "stdin_body_accepted"};
        set_env(intake, "CASERUN_BIN_vorn", helper_program("tool_double"));
        set_env(intake, "CASERUN_JUNIT_FILE", intake_path());
        // The readers that link a case to its source run on GitLab or GitHub Actions.
        set_env(intake, "GITLAB_CI", "true");
        set_env(intake, "CASERUN_JUNIT_LOCATIONS", "");
        set_env(intake, "DOUBLE_EXIT_CODE", "1");
        set_env(intake, "DOUBLE_STDOUT_HEX", tool_double::to_hex("one line\n"));
        set_env(intake, "DOUBLE_STDERR_HEX", tool_double::to_hex("NO-MARKER\nsecond\n"));
        ASSERT_EQ(run_or_fail(intake).status, 101u);
        const SuiteRun failing =
            run_sample({"--exact", "fails_with_message", "passes", "prints_then_passes"},
                       {{"CASERUN_JUNIT_FILE", failing_path()},
                        {"CASERUN_JUNIT_SUITE", "build_a"},
                        {"CASERUN_JUNIT_LOCATIONS", "1"}});
        ASSERT_EQ(failing.status, 101u) << failing.err;
        const SuiteRun passing =
            run_sample({"--exact", "passes"},
                       {{"XML_OUTPUT_FILE", passing_path()}, {"CASERUN_JUNIT_SUITE", "build_b"}});
        ASSERT_EQ(passing.status, 0u) << passing.err;
        const SuiteRun ignoring = run_sample({"--exact", "ignored_case", "passes"},
                                             {{"XML_OUTPUT_FILE", ignored_path()}});
        ASSERT_EQ(ignoring.status, 0u) << ignoring.err;
    }
    std::string failing_path() const { return files_.path("a.xml"); }
    std::string passing_path() const { return files_.path("b.xml"); }
    std::string intake_path() const { return files_.path("c.xml"); }
    std::string ignored_path() const { return files_.path("d.xml"); }
    static std::string intake_message() {
        return "expected success; status=ExitStatus(ExitStatus(1)) stdout=one line\n "
               "stderr=NO-MARKER\nsecond\n";
    }
    ToolFiles files_;
};

TEST_F(JunitConsumers, XmllintAcceptsBothDocuments) {
    if (!std::filesystem::exists("/usr/bin/xmllint"))
        GTEST_SKIP() << "xmllint is not installed (Debian package libxml2-utils)";
    // With --noout xmllint does not print the parsed document, which leaves standard error for its
    // complaints.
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
    // The four numbers are tests, failures, errors and skipped: three cases ran and one failed,
    // hence 3 1 0 0.
    EXPECT_EQ(read.stdout_bytes,
              "build_a 3 1 0 0\n"
              "  build_a fails_with_message 0.0 [('Failure', 'expected 42, got 41')] None\n"
              "  build_a passes 0.0 [] None\n"
              "  build_a prints_then_passes 0.0 [] 'shown only with --show-output\\n'\n");
    EXPECT_EQ(read.status, 0u) << read.stderr_bytes;
}

TEST_F(JunitConsumers, JunitparserReadsTheToolTheLocationAndTheWholeMessage) {
    if (!python_has_junitparser())
        GTEST_SKIP() << "junitparser is not installed (Debian package python3-junitparser)";
    const CapturedRun read =
        run_program("/usr/bin/python3", {"-c", junitparser_located, intake_path()});
    EXPECT_EQ(read.stdout_bytes, "[('tool', '" + helper_program("tool_double") +
                                     "')]\nstdin_body_accepted tests/new_alarm_intake.cpp " +
                                     case_line("stdin_body_accepted") +
                                     " ['expected success; status=ExitStatus(ExitStatus(1)) "
                                     "stdout=one line\\n stderr=NO-MARKER\\nsecond\\n']\n");
    EXPECT_EQ(read.status, 0u) << read.stderr_bytes;
}

TEST_F(JunitConsumers, Junit2jsonShowsTheToolTheLocationAndTheWholeMessage) {
    const std::string tool = npm_tool("junit2json");
    if (tool.empty())
        GTEST_SKIP() << npm_tool_missing("junit2json");
    const CapturedRun read = run_program(tool, {intake_path()});
    ASSERT_EQ(read.status, 0u) << read.stderr_bytes;
    EXPECT_EQ(read.stdout_bytes,
              "{\"name\":\"intake_suite\",\"tests\":1,\"failures\":1,\"errors\":0,\"time\":0,"
              "\"testsuite\":[{\"name\":\"intake_suite\",\"tests\":1,\"failures\":1,\"errors\":0,"
              "\"skipped\":0,\"time\":0,\"timestamp\":\"" +
                  attribute_in(intake_path(), "timestamp") + "\",\"hostname\":\"" +
                  attribute_in(intake_path(), "hostname") +
                  "\",\"properties\":[{\"name\":\"tool\",\"value\":\"" +
                  helper_program("tool_double") +
                  "\"}],\"testcase\":[{\"classname\":\"intake_suite\",\"name\":"
                  "\"stdin_body_accepted\",\"file\":\"tests/new_alarm_intake.cpp\",\"line\":" +
                  case_line("stdin_body_accepted") +
                  ",\"time\":0,\"failure\":[{\"inner\":\"thread 'stdin_body_accepted' (1) "
                  "panicked at tests/new_alarm_intake.cpp:" +
                  location_of("stdin_body_accepted", "fail(\"expected success") + ":\\n" +
                  json_escaped(intake_message()) +
                  "\\nnote: run with `CASERUN_BACKTRACE=1` environment variable to display a "
                  "backtrace\\n\",\"message\":\"" +
                  json_escaped(intake_message()) + "\",\"type\":\"failure\"}]}]}]}\n");
}

TEST_F(JunitConsumers, Junit2jsonShowsTheFailureMessage) {
    const std::string tool = npm_tool("junit2json");
    if (tool.empty())
        GTEST_SKIP() << npm_tool_missing("junit2json");
    const CapturedRun read = run_program(tool, {failing_path()});
    ASSERT_EQ(read.status, 0u) << read.stderr_bytes;
    const std::string document = read_whole_file(failing_path());
    const auto attribute = [&](std::string_view name) {
        const std::size_t start = document.find(std::string(name) + "=\"") + name.size() + 2;
        return document.substr(start, document.find('"', start) - start);
    };
    EXPECT_EQ(read.stdout_bytes,
              "{\"name\":\"build_a\",\"tests\":3,\"failures\":1,\"errors\":0,\"time\":0,"
              "\"testsuite\":[{\"name\":\"build_a\",\"tests\":3,\"failures\":1,\"errors\":0,"
              "\"skipped\":0,\"time\":0,\"timestamp\":\"" +
                  attribute("timestamp") + "\",\"hostname\":\"" + attribute("hostname") +
                  "\",\"testcase\":[{\"classname\":\"build_a\",\"name\":\"fails_with_message\","
                  "\"file\":\"selftest/helpers/sample_suite/"
                  "sample_cases.cpp\",\"line\":40,\"time\":0,\"failure\":[{\"inner\":\"thread "
                  "'fails_with_message' (7) panicked "
                  "at " +
                  sample_at(41, 18) +
                  ":\\nexpected 42, got 41\\nnote: run with `CASERUN_BACKTRACE=1` environment "
                  "variable to display a backtrace\\n\",\"message\":\"expected 42, got 41\","
                  "\"type\":\"failure\"}]},{\"classname\":\"build_a\",\"name\":\"passes\","
                  "\"file\":\"selftest/helpers/sample_suite/sample_cases.cpp\",\"line\":38,"
                  "\"time\":0},{\"classname\":\"build_a\",\"name\":\"prints_then_passes\","
                  "\"file\":\"selftest/helpers/sample_suite/sample_cases.cpp\",\"line\":44,"
                  "\"time\":0,\"system-out\":[\"shown only with --show-output\\n\"]}]}]}\n");
}

TEST_F(JunitConsumers, ReportMergerKeepsTheTwoBuildsApart) {
    const std::string tool = npm_tool("junit-report-merger");
    if (tool.empty())
        GTEST_SKIP() << npm_tool_missing("junit-report-merger");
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
        GTEST_SKIP() << npm_tool_missing("xunit-viewer");
    const CapturedRun shown = run_program(
        tool, {"-r", failing_path(), "-c", "-n", "--clear=false", "-o", files_.path("v.html")});
    ASSERT_EQ(shown.status, 0u) << shown.stderr_bytes;
    EXPECT_NE(shown.stdout_bytes.find("       - expected 42, got 41\n"), std::string::npos)
        << shown.stdout_bytes;
    EXPECT_NE(shown.stdout_bytes.find("2 passed, 1 failure\n"), std::string::npos)
        << shown.stdout_bytes;
    const CapturedRun intake = run_program(
        tool, {"-r", intake_path(), "-c", "-n", "--clear=false", "-o", files_.path("w.html")});
    ASSERT_EQ(intake.status, 0u) << intake.stderr_bytes;
    EXPECT_NE(intake.stdout_bytes.find("     tool=" + helper_program("tool_double") + "\n"),
              std::string::npos)
        << intake.stdout_bytes;
    EXPECT_NE(intake.stdout_bytes.find("       - " + intake_message() + "       - failure\n"),
              std::string::npos)
        << intake.stdout_bytes;
}

// The released schema of the Jenkins xUnit plugin (3.1.6, MIT licence, kept as it was
// published), which the plugin validates every JUnit file against before it reads it.
std::string xunit_schema() {
    return join(join(join(source_dir(), "selftest"), "support"), "xunit-plugin-3.1.6-junit-10.xsd");
}

// The documents a CI job gets by default, validated as the plugin does, with xmllint and the
// schema: the sample suite's passing, failing and ignored cases with their real times, a case
// over its time limit, and the alarm-intake suite against the bundled vorn.
class JenkinsXunitSchema : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists("/usr/bin/xmllint"))
            GTEST_SKIP() << "xmllint is not installed (Debian package libxml2-utils)";
        // An empty SAMPLE_FIXED_DURATION_MS leaves the times real, to the nanosecond.
        const SuiteRun real_times =
            run_sample({"--exact", "passes", "fails_with_message", "prints_then_fails",
                        "prints_then_passes", "ignored_case"},
                       {{"XML_OUTPUT_FILE", real_times_path()}, {"SAMPLE_FIXED_DURATION_MS", ""}});
        ASSERT_EQ(real_times.status, 101u) << real_times.err;
        const SuiteRun timed_out = run_sample(
            {"-Z", "unstable-options", "--ensure-time", "--exact", "passes"},
            {{"CASERUN_JUNIT_FILE", timed_out_path()}, {"SAMPLE_FIXED_DURATION_MS", "1200"}});
        ASSERT_EQ(timed_out.status, 101u) << timed_out.err;
        LaunchDescription suite;
        suite.program = suite_program();
        set_env(suite, "CASERUN_BIN_vorn", vorn_program());
        set_env(suite, "CASERUN_JUNIT_FILE", suite_path());
        for (const char* name : {"CASERUN_JUNIT_LOCATIONS", "GITLAB_CI", "GITHUB_ACTIONS",
                                 "CASERUN_TOTAL_SHARDS", "CASERUN_SHARD_INDEX", "TEST_TOTAL_SHARDS",
                                 "TEST_SHARD_INDEX", "TESTBRIDGE_TEST_ONLY"}) {
            set_env(suite, name, "");
        }
        const CapturedRun ran = run_or_fail(suite);
        ASSERT_EQ(ran.status, 0u) << ran.stdout_bytes << ran.stderr_bytes;
    }
    std::string real_times_path() const { return files_.path("real.xml"); }
    std::string timed_out_path() const { return files_.path("timed_out.xml"); }
    std::string suite_path() const { return files_.path("suite.xml"); }
    ToolFiles files_;
};

TEST_F(JenkinsXunitSchema, ValidatesTheDefaultDocumentOfEveryKindOfResult) {
    const std::string real_times = read_whole_file(real_times_path());
    for (const char* part : {"name=\"passes\" time=\"", "<failure message=\"expected 42, got 41\"",
                             "<skipped message=\"waiting for a fix\"/>"}) {
        EXPECT_NE(real_times.find(part), std::string::npos) << part << "\n" << real_times;
    }
    EXPECT_NE(read_whole_file(timed_out_path())
                  .find("<testcase classname=\"sample_suite\" name=\"passes\" time=\"1.2\">\n"
                        "      <failure message=\"time limit exceeded\" type=\"timeout\"/>\n"),
              std::string::npos)
        << read_whole_file(timed_out_path());
    EXPECT_NE(read_whole_file(suite_path()).find("tests=\"3\" failures=\"0\""), std::string::npos)
        << read_whole_file(suite_path());

    const CapturedRun checked = run_program(
        "/usr/bin/xmllint",
        {"--noout", "--schema", xunit_schema(), real_times_path(), timed_out_path(), suite_path()});
    EXPECT_EQ(checked.stderr_bytes, real_times_path() + " validates\n" + timed_out_path() +
                                        " validates\n" + suite_path() + " validates\n");
    EXPECT_EQ(checked.status, 0u);

    // A case that never ran has no time.
    const std::size_t element =
        real_times.find("<testcase classname=\"sample_suite\" name=\"ignored_case\"");
    ASSERT_NE(element, std::string::npos) << real_times;
    EXPECT_EQ(real_times.substr(element, real_times.find('>', element) - element).find(" time="),
              std::string::npos)
        << real_times;
}

// The locations that GitLab and the annotators read are what the schema refuses, so they come
// only where those readers run or when asked for; the check itself does refuse them.
TEST_F(JenkinsXunitSchema, RefusesTheLocationsOfTheOtherReaders) {
    const std::string located = files_.path("located.xml");
    const SuiteRun run = run_sample({"--exact", "passes"},
                                    {{"XML_OUTPUT_FILE", located}, {"GITHUB_ACTIONS", "true"}});
    ASSERT_EQ(run.status, 0u) << run.err;
    const CapturedRun checked =
        run_program("/usr/bin/xmllint", {"--noout", "--schema", xunit_schema(), located});
    EXPECT_EQ(checked.stderr_bytes,
              located +
                  ":4: element testcase: Schemas validity error : Element 'testcase', attribute "
                  "'file': The attribute 'file' is not allowed.\n" +
                  located +
                  ":4: element testcase: Schemas validity error : Element 'testcase', attribute "
                  "'line': The attribute 'line' is not allowed.\n" +
                  located + " fails to validate\n");
    EXPECT_EQ(checked.status, 3u);
}

// Whether process `id` still runs (a zombie has ended).
bool still_runs(pid_t id) {
    std::ifstream stat("/proc/" + std::to_string(id) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t after_name = text.rfind(") ");
    return after_name != std::string::npos && after_name + 2 < text.size() &&
           text[after_name + 2] != 'Z' && text[after_name + 2] != 'X';
}

// The ids of the doubles that have started, from the files they write in `directory`.
std::vector<pid_t> started_doubles(const std::filesystem::path& directory) {
    std::vector<pid_t> ids;
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("."))
            ids.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return ids;
}

// Killed while slow tool doubles run, the suite leaves no file under the JUnit file's name.
// What a killed suite cannot remove (its homes, the temporary) lies in the test's own folder.
TEST(JunitFileKilledRun, LeavesNoFileUnderTheName) {
    ToolFiles files;
    std::filesystem::create_directories(files.path("tmp"));
    std::filesystem::create_directories(files.path("pids"));
    const std::string target = files.path("killed.xml");
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::string_view(*entry).rfind("TMPDIR=", 0) != 0)
            variables.emplace_back(*entry);
    }
    for (const std::string& variable :
         {"CASERUN_JUNIT_FILE=" + target, "TMPDIR=" + files.path("tmp"),
          "CASERUN_BIN_vorn=" + helper_program("tool_double"),
          "DOUBLE_PID_DIR=" + files.path("pids"), std::string("DOUBLE_SLEEP_MS=60000")}) {
        variables.push_back(variable);
    }
    std::vector<char*> environment;
    for (std::string& variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);
    std::string program = helper_program("intake_suite");
    // All three cases at once, however few cores the test may use.
    std::string threads_option = "--test-threads";
    std::string threads = "3";
    char* arguments[] = {program.data(), threads_option.data(), threads.data(), nullptr};
    pid_t suite = 0;
    ASSERT_EQ(
        ::posix_spawn(&suite, program.c_str(), nullptr, nullptr, arguments, environment.data()), 0);
    // Each of the three cases' doubles writes its file before it sleeps, far longer than the
    // test takes. Killed once all three run and every case thread waits on its tool, the suite
    // has handed each to its keeper, which ends them; the test's folder goes only after they
    // have, or a late one would write into it again.
    while (started_doubles(files.path("pids")).size() < 3 || threads_in_poll(suite) < 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(::kill(suite, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(suite, &status, 0), suite);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(std::filesystem::exists(target + "." + std::to_string(suite) + ".tmp"));
    for (const pid_t double_id : started_doubles(files.path("pids"))) {
        while (still_runs(double_id))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace
}  // namespace caserun::testing
