// The rerun scripts of a failed case's evidence, run by the platform's shell: arguments and
// overrides that a shell or cmd would otherwise take apart (quotes, `$(...)`, backticks,
// newlines, "%", "!", "&", parentheses) reach the tool byte for byte, nothing of them is run,
// and the home's path in any of them stands for the home beside the script.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/environment.h"
#include "base/path_text.h"
#include "launcher/launcher.h"
#include "scratch/evidence_files.h"
#include "scratch/file_ops.h"
#include "scratch/process_directories.h"
#include "selftest/helpers/tool_double/record_format.h"
#include "selftest/support/double_runs.h"
#include "selftest/support/test_paths.h"

namespace caserun::testing {
namespace {

bool windows_build() {
    return std::string(CASERUN_TEST_EXE_SUFFIX) == ".exe";
}

TEST(EvidenceScripts, HandHostileTextsToTheToolUnchanged) {
    ToolFiles files;
    // cmd /c, which starts the Windows script here, takes "&" and "%" in its own command line
    // apart; a developer starting the script in its folder meets no such thing.
    const std::string folder =
        files.path(windows_build() ? "kept \xC3\xA9 \xE2\x9C\x93" : "kept & (1) %OS% !x! $(x)");
    const std::string canary = files.path("ran");
    ASSERT_TRUE(create_directory(folder, DirectoryAccess::owner_only).ok());
    ASSERT_TRUE(create_directory(join_path(folder, "home"), DirectoryAccess::owner_only).ok());
    const std::string old_home = files.path(".tmpOLD");
    const std::vector<std::string> hostile = {
        "'single' \"double\"",
        "$(touch " + canary + ")",
        "`touch " + canary + "`",
        "%OS% %% ! ^ & | < > ( )",
        "trailing\\",
        "",
        old_home + "/msg.txt",
    };
    ToolRunRecord run;
    run.program = helper_program("tool_double");
    run.arguments = hostile;
    // cmd ends a command at a line end wherever it stands: only the shell can carry one.
    if (!windows_build())
        run.arguments.insert(run.arguments.begin() + 3, "two\nlines");
    run.standard_input = "input\n";
    run.environment = {{"HOME", old_home},
                       {"DOUBLE_RECORD", files.path("record")},
                       {"HOSTILE", "$(touch " + canary + ") `x` \"q\" 'q' %OS% & !x!"}};
    const EvidencePlace place{old_home, folder, join_path(folder, "home"),
                              current_directory().value()};
    for (const EvidenceFile& file : tool_run_evidence(run, place))
        ASSERT_TRUE(
            write_new_file(join_path(folder, file.name()), file.bytes(), file.executable()).ok());

    LaunchDescription script;
    if (windows_build()) {
        script.program = get_env_text("COMSPEC").value_or("C:\\windows\\system32\\cmd.exe");
        add_args(script, {"/c"});
        add_arg(script, join_path(folder, "rerun.cmd"));
        // Wine's cmd leaves the file that holds a `for /f` command's output in TEMP; the test's
        // own folder takes it, so that nothing stays in the prefix.
        set_env(script, "TEMP", files.directory());
        set_env(script, "TMP", files.directory());
    } else {
        script.program = "/bin/sh";
        add_arg(script, join_path(folder, "rerun.sh"));
    }
    set_env(script, "DOUBLE_READ_STDIN", "1");
    set_env(script, "DOUBLE_EXIT_CODE", "7");
    const CapturedRun again = run_or_fail(script);
    EXPECT_EQ(again.status, 7u) << again.stderr_bytes;
    const tool_double::Record record = files.record("record");
    std::vector<std::string> arguments = record.texts("arg");
    ASSERT_FALSE(arguments.empty());
    arguments.erase(arguments.begin());
    std::vector<std::string> expected = run.arguments;
    expected.back() = join_path(folder, "home") + "/msg.txt";
    EXPECT_EQ(arguments, expected);
    EXPECT_EQ(record.texts("stdin"), std::vector<std::string>{"input\n"});
    const std::vector<std::string> environment = record.texts("env");
    for (const std::string& entry : {"HOME=" + join_path(folder, "home"),
                                     "HOSTILE=$(touch " + canary + ") `x` \"q\" 'q' %OS% & !x!"}) {
        EXPECT_NE(std::find(environment.begin(), environment.end(), entry), environment.end())
            << entry;
    }
    EXPECT_FALSE(std::filesystem::exists(canary)) << "a text was run";
}

TEST(EvidenceScripts, CmdRunsNothingOfARunWithALineEnd) {
    const ToolRunRecord run{"tool", {"a\r\ncalc"}, {}, std::nullopt, {}, nullptr, nullptr};
    const EvidencePlace place{"/old", "/folder", "/folder/home", "/work"};
    for (const EvidenceFile& file : tool_run_evidence(run, place)) {
        if (file.name() == "rerun.cmd") {
            EXPECT_EQ(file.bytes(),
                      "@echo off\r\n"
                      "rem The run cannot be written for cmd: one of its texts holds a line "
                      "end.\r\n"
                      ">&2 echo rerun.cmd: the run holds a line end that cmd cannot carry; see "
                      "command_line.txt and environment.txt\r\n"
                      "exit /b 125\r\n");
        }
    }
}

}  // namespace
}  // namespace caserun::testing
