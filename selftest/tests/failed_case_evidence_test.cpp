// A failed case's evidence, end to end: the suite runs a case against a failing tool double
// with an evidence folder asked for; the folder then holds the case's home and every file that
// describes the tool run, and its rerun script, run by the platform's shell, starts the double
// again exactly so (arguments, input, overrides with the home where it now lies) and ends as
// it did. A passing case leaves nothing there.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/environment.h"
#include "base/path_text.h"
#include "launcher/launcher.h"
#include "scratch/scratch_dir.h"
#include "selftest/helpers/tool_double/record_format.h"
#include "selftest/support/double_runs.h"
#include "selftest/support/test_paths.h"

namespace caserun::testing {
namespace {

bool windows_build() {
    return std::string(CASERUN_TEST_EXE_SUFFIX) == ".exe";
}

std::vector<std::string> sorted_names(const std::string& directory) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class FailedCaseEvidence : public ::testing::Test {
  protected:
    // The double's behaviour: the case `stdin_body_accepted` fails on its exit status.
    LaunchDescription with_double_settings(LaunchDescription launch, bool failing) const {
        set_env(launch, "DOUBLE_EXIT_CODE", failing ? "3" : "0");
        set_env(launch, "DOUBLE_STDOUT_HEX", tool_double::to_hex("out 'quoted' %PATH% & more\n"));
        set_env(launch, "DOUBLE_STDERR_HEX",
                tool_double::to_hex(failing ? "err\n" : "NEW-ALARM-SCHEDULED\n"));
        set_env(launch, "DOUBLE_READ_STDIN", "1");
        set_env(launch, "DOUBLE_RECORD", files_.path("record"));
        return launch;
    }

    CapturedRun run_suite(const std::string& evidence, bool failing) const {
        LaunchDescription suite;
        suite.program = helper_program("intake_suite");
        add_args(suite, {"--test-threads", "1", "--exact", "stdin_body_accepted"});
        set_env(suite, "CASERUN_BIN_vorn", helper_program("tool_double"));
        set_env(suite, "CASERUN_EVIDENCE_DIR", evidence);
        set_env(suite, "TEST_UNDECLARED_OUTPUTS_DIR", "");
        PlatformResult<CapturedRun> run = run_captured(with_double_settings(suite, failing));
        EXPECT_TRUE(run.ok()) << run.error().debug_text();
        return run.ok() ? std::move(run).value() : CapturedRun{};
    }

    ToolFiles files_;
};

TEST_F(FailedCaseEvidence, HoldsTheHomeAndTheRunAndItsScriptReproducesTheFailure) {
    const std::string evidence = files_.path("evidence");
    const CapturedRun suite = run_suite(evidence, true);
    ASSERT_EQ(suite.status, 101u) << suite.stdout_bytes;
    const tool_double::Record original = files_.record("record");

    ASSERT_EQ(sorted_names(evidence), std::vector<std::string>{"stdin_body_accepted"});
    const std::string folder = join_path(evidence, "stdin_body_accepted");
    const std::string home = join_path(folder, "home");
    EXPECT_EQ(sorted_names(folder),
              (std::vector<std::string>{"command_line.txt", "environment.txt", "exit_status.txt",
                                        "home", "rerun.cmd", "rerun.sh", "stderr.txt", "stdin.txt",
                                        "stdout.txt"}));
    EXPECT_EQ(sorted_names(home), (std::vector<std::string>{".claude", "drelk"}));
    EXPECT_EQ(sorted_names(join_path(home, ".claude")),
              (std::vector<std::string>{"LIVE_AGENT_IDS.json", "settings.json"}));
    const std::string program = helper_program("tool_double");
    EXPECT_EQ(read_whole_file(join_path(folder, "command_line.txt")),
              program + "\nnew-alarm\ntest-id\n+1h\n");
    EXPECT_EQ(read_whole_file(join_path(folder, "environment.txt")),
              "DRELK_HOME=" + join_path(home, "drelk") + "\nHOME=" + home +
                  "\nUSERPROFILE=" + home + "\n");
    EXPECT_EQ(read_whole_file(join_path(folder, "stdin.txt")), "stdin reminder body");
    EXPECT_EQ(read_whole_file(join_path(folder, "stdout.txt")), "out 'quoted' %PATH% & more\n");
    EXPECT_EQ(read_whole_file(join_path(folder, "stderr.txt")), "err\n");
    EXPECT_EQ(read_whole_file(join_path(folder, "exit_status.txt")), "3\n");

    // The script, run by hand, starts the same program with the same arguments and input, with
    // the home where it now lies, and ends as the run did.
    ASSERT_TRUE(std::filesystem::remove(files_.path("record")));
    LaunchDescription rerun;
    if (windows_build()) {
        rerun.program = get_env_text("COMSPEC").value_or("C:\\windows\\system32\\cmd.exe");
        add_args(rerun, {"/c"});
        add_arg(rerun, join_path(folder, "rerun.cmd"));
    } else {
        rerun.program = "/bin/sh";
        add_arg(rerun, join_path(folder, "rerun.sh"));
    }
    PlatformResult<CapturedRun> again = run_captured(with_double_settings(rerun, true));
    ASSERT_TRUE(again.ok()) << again.error().debug_text();
    EXPECT_EQ(again->stdout_bytes, "out 'quoted' %PATH% & more\n");
    EXPECT_EQ(again->stderr_bytes, "err\n");
    EXPECT_EQ(again->status, 3u);
    const tool_double::Record repeated = files_.record("record");
    EXPECT_EQ(repeated.texts("stdin"), std::vector<std::string>{"stdin reminder body"});
    std::vector<std::string> arguments = repeated.texts("arg");
    std::vector<std::string> original_arguments = original.texts("arg");
    ASSERT_FALSE(arguments.empty());
    ASSERT_FALSE(original_arguments.empty());
    EXPECT_EQ(std::vector<std::string>(arguments.begin() + 1, arguments.end()),
              std::vector<std::string>(original_arguments.begin() + 1, original_arguments.end()));
    EXPECT_EQ(repeated.texts("cwd"), original.texts("cwd"));
    const std::vector<std::string> environment = repeated.texts("env");
    for (const std::string& expected :
         {"HOME=" + home, "USERPROFILE=" + home, "DRELK_HOME=" + join_path(home, "drelk")}) {
        EXPECT_NE(std::find(environment.begin(), environment.end(), expected), environment.end())
            << expected;
    }
}

TEST_F(FailedCaseEvidence, APassedCaseLeavesNothing) {
    const std::string evidence = files_.path("evidence");
    const CapturedRun suite = run_suite(evidence, false);
    EXPECT_EQ(suite.status, 0u) << suite.stdout_bytes;
    EXPECT_EQ(sorted_names(evidence), std::vector<std::string>{});
}

}  // namespace
}  // namespace caserun::testing
