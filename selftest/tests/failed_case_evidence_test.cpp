// A failed case's evidence, end to end: the suite runs a case against a failing tool double
// with an evidence folder asked for; the folder then holds the case's home and every file that
// describes the tool run, and its rerun script, run by the platform's shell, starts the double
// again exactly so (arguments, input, overrides with the home where it now lies) and ends as
// it did: where it was written, in a folder whose path goes beyond ASCII, after the folder was
// moved, and after it was packed into a zip and unpacked elsewhere. A tool that is gone is
// named, and a passing case leaves nothing there.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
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

std::filesystem::path fs_path(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

std::vector<std::string> sorted_names(const std::string& directory) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(fs_path(directory), error)) {
        const std::u8string name = entry.path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string read_file(const std::string& path) {
    std::ifstream file(fs_path(path), std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

const std::string tool_output = "out 'quoted' %PATH% & more\n";

class FailedCaseEvidence : public ::testing::Test {
  protected:
    // The double's behaviour: the case `stdin_body_accepted` fails on its exit status.
    LaunchDescription with_double_settings(LaunchDescription launch, bool failing) const {
        set_env(launch, "DOUBLE_EXIT_CODE", failing ? "3" : "0");
        set_env(launch, "DOUBLE_STDOUT_HEX", tool_double::to_hex(tool_output));
        set_env(launch, "DOUBLE_STDERR_HEX",
                tool_double::to_hex(failing ? "err\n" : "NEW-ALARM-SCHEDULED\n"));
        set_env(launch, "DOUBLE_READ_STDIN", "1");
        set_env(launch, "DOUBLE_RECORD", files_.path("record"));
        return launch;
    }

    CapturedRun run_suite(const std::string& evidence, bool failing,
                          const std::string& tool = helper_program("tool_double")) const {
        LaunchDescription suite;
        suite.program = helper_program("intake_suite");
        add_args(suite, {"--test-threads", "1", "--exact", "stdin_body_accepted"});
        set_env(suite, "CASERUN_BIN_vorn", tool);
        set_env(suite, "CASERUN_EVIDENCE_DIR", evidence);
        set_env(suite, "TEST_UNDECLARED_OUTPUTS_DIR", "");
        PlatformResult<CapturedRun> run = run_captured(with_double_settings(suite, failing));
        EXPECT_TRUE(run.ok()) << run.error().debug_text();
        return run.ok() ? std::move(run).value() : CapturedRun{};
    }

    // Runs the rerun script of the evidence folder `folder` by the platform's shell.
    CapturedRun rerun(const std::string& folder) const {
        LaunchDescription rerun;
        if (windows_build()) {
            rerun.program = get_env_text("COMSPEC").value_or("C:\\windows\\system32\\cmd.exe");
            add_args(rerun, {"/c"});
            add_arg(rerun, join_path(folder, "rerun.cmd"));
            // Wine's cmd leaves the file that holds a `for /f` command's output in TEMP; the
            // test's own folder takes it, so that nothing stays in the prefix.
            set_env(rerun, "TEMP", files_.directory());
            set_env(rerun, "TMP", files_.directory());
        } else {
            rerun.program = "/bin/sh";
            add_arg(rerun, join_path(folder, "rerun.sh"));
        }
        PlatformResult<CapturedRun> again = run_captured(with_double_settings(rerun, true));
        EXPECT_TRUE(again.ok()) << again.error().debug_text();
        return again.ok() ? std::move(again).value() : CapturedRun{};
    }

    // Runs the failing case with its evidence in `evidence`, moves the case's folder to
    // `moved` (when given) and expects its script to reproduce the run there.
    void expect_reproduced(const std::string& evidence, const std::string& moved = {}) {
        const CapturedRun suite = run_suite(evidence, true);
        ASSERT_EQ(suite.status, 101u) << suite.stdout_bytes;
        const tool_double::Record original = files_.record("record");
        std::string folder = join_path(evidence, "stdin_body_accepted");
        if (!moved.empty()) {
            std::filesystem::rename(fs_path(folder), fs_path(moved));
            folder = moved;
        }
        ASSERT_TRUE(std::filesystem::remove(fs_path(files_.path("record"))));
        const CapturedRun again = rerun(folder);
        EXPECT_EQ(again.stdout_bytes, tool_output);
        EXPECT_EQ(again.stderr_bytes, "err\n");
        EXPECT_EQ(again.status, 3u);
        const tool_double::Record repeated = files_.record("record");
        EXPECT_EQ(repeated.texts("stdin"), std::vector<std::string>{"stdin reminder body"});
        std::vector<std::string> arguments = repeated.texts("arg");
        std::vector<std::string> original_arguments = original.texts("arg");
        ASSERT_FALSE(arguments.empty());
        ASSERT_FALSE(original_arguments.empty());
        EXPECT_EQ(
            std::vector<std::string>(arguments.begin() + 1, arguments.end()),
            std::vector<std::string>(original_arguments.begin() + 1, original_arguments.end()));
        EXPECT_EQ(repeated.texts("cwd"), original.texts("cwd"));
        // The home the script hands on is the one beside it, wherever that now lies.
        const std::vector<std::string> environment = repeated.texts("env");
        const std::string separator = windows_build() ? "\\" : "/";
        std::vector<std::string> homes;
        for (const std::string& entry : environment) {
            if (entry.starts_with("HOME=") || entry.starts_with("USERPROFILE=") ||
                entry.starts_with("DRELK_HOME="))
                homes.push_back(entry);
        }
        std::sort(homes.begin(), homes.end());
        const std::string home = folder + separator + "home";
        EXPECT_EQ(homes, (std::vector<std::string>{"DRELK_HOME=" + home + separator + "drelk",
                                                   "HOME=" + home, "USERPROFILE=" + home}));
    }

    ToolFiles files_;
};

TEST_F(FailedCaseEvidence, HoldsTheHomeAndTheRunAndItsScriptReproducesTheFailure) {
    const std::string evidence = files_.path("evidence");
    ASSERT_NO_FATAL_FAILURE(expect_reproduced(evidence));
    const std::string folder = join_path(evidence, "stdin_body_accepted");
    const std::string home = join_path(folder, "home");
    EXPECT_EQ(sorted_names(evidence), std::vector<std::string>{"stdin_body_accepted"});
    EXPECT_EQ(sorted_names(folder),
              (std::vector<std::string>{"command_line.txt", "environment.txt", "exit_status.txt",
                                        "home", "rerun.cmd", "rerun.sh", "stderr.txt", "stdin.txt",
                                        "stdout.txt"}));
    EXPECT_EQ(sorted_names(home), (std::vector<std::string>{".claude", "drelk"}));
    EXPECT_EQ(sorted_names(join_path(home, ".claude")),
              (std::vector<std::string>{"LIVE_AGENT_IDS.json", "settings.json"}));
    const std::string program = helper_program("tool_double");
    EXPECT_EQ(read_file(join_path(folder, "command_line.txt")),
              program + "\nnew-alarm\ntest-id\n+1h\n");
    EXPECT_EQ(read_file(join_path(folder, "environment.txt")),
              "DRELK_HOME=" + join_path(home, "drelk") + "\nHOME=" + home +
                  "\nUSERPROFILE=" + home + "\n");
    EXPECT_EQ(read_file(join_path(folder, "stdin.txt")), "stdin reminder body");
    EXPECT_EQ(read_file(join_path(folder, "stdout.txt")), tool_output);
    EXPECT_EQ(read_file(join_path(folder, "stderr.txt")), "err\n");
    EXPECT_EQ(read_file(join_path(folder, "exit_status.txt")),
              windows_build() ? "3 (0x00000003)\n" : "3\n");
}

TEST_F(FailedCaseEvidence, ScriptRunsFromAFolderWhosePathGoesBeyondAscii) {
    // cmd /c, which starts the Windows script here, takes "&" and "%" in its own command line
    // apart; a developer starting the script in its folder meets no such thing.
    expect_reproduced(files_.path(
        windows_build() ? "\xC3\xA9vidence \xE8\xA8\xBC\xE6\x8B\xA0"
                        : "\xC3\xA9vidence \xE8\xA8\xBC\xE6\x8B\xA0 & (1) %x% !y! $(x)"));
}

TEST_F(FailedCaseEvidence, ScriptRunsFromWhereTheFolderWasMoved) {
    ASSERT_TRUE(std::filesystem::create_directory(fs_path(files_.path("elsewhere"))));
    expect_reproduced(files_.path("evidence"),
                      join_path(files_.path("elsewhere"), "moved \xE2\x9C\x93"));
}

TEST_F(FailedCaseEvidence, ScriptRunsWhereAZipOfTheFolderIsUnpacked) {
    if (windows_build())
        GTEST_SKIP() << "the archive is made and unpacked by the POSIX tools";
    const std::string evidence = files_.path("evidence");
    const std::string unpacked = files_.path("unpacked");
    const CapturedRun suite = run_suite(evidence, true);
    ASSERT_EQ(suite.status, 101u) << suite.stdout_bytes;
    // As an engine packs undeclared outputs, and a developer unpacks them on another machine;
    // the archive keeps no modes, so the script is run by the shell.
    LaunchDescription pack;
    pack.program = "python3";
    add_args(pack, {"-c",
                    "import shutil, sys\n"
                    "archive = shutil.make_archive(sys.argv[1], 'zip', sys.argv[2])\n"
                    "shutil.rmtree(sys.argv[2])\n"
                    "shutil.unpack_archive(archive, sys.argv[3])\n"});
    add_arg(pack, files_.path("outputs"));
    add_arg(pack, evidence);
    add_arg(pack, unpacked);
    const CapturedRun packed = run_or_fail(pack);
    ASSERT_EQ(packed.status, 0u) << packed.stderr_bytes;
    ASSERT_FALSE(std::filesystem::exists(evidence));
    ASSERT_TRUE(std::filesystem::remove(fs_path(files_.path("record"))));
    const std::string folder = join_path(unpacked, "stdin_body_accepted");
    const CapturedRun again = rerun(folder);
    EXPECT_EQ(again.stdout_bytes, tool_output);
    EXPECT_EQ(again.status, 3u);
    const std::vector<std::string> environment = files_.record("record").texts("env");
    EXPECT_NE(
        std::find(environment.begin(), environment.end(), "HOME=" + join_path(folder, "home")),
        environment.end());
    EXPECT_EQ(files_.record("record").texts("stdin"),
              std::vector<std::string>{"stdin reminder body"});
}

TEST_F(FailedCaseEvidence, ScriptNamesAToolThatIsGone) {
    const std::string evidence = files_.path("evidence");
    const std::string tool = files_.path(std::string("gone") + CASERUN_TEST_EXE_SUFFIX);
    std::filesystem::copy_file(fs_path(helper_program("tool_double")), fs_path(tool));
    const CapturedRun suite = run_suite(evidence, true, tool);
    ASSERT_EQ(suite.status, 101u) << suite.stdout_bytes;
    ASSERT_TRUE(std::filesystem::remove(fs_path(tool)));
    const CapturedRun again = rerun(join_path(evidence, "stdin_body_accepted"));
    EXPECT_EQ(again.status, 127u);
    EXPECT_EQ(again.stdout_bytes, "");
    EXPECT_EQ(again.stderr_bytes, windows_build()
                                      ? "rerun.cmd: the tool \"" + tool + "\" is missing\r\n"
                                      : "rerun.sh: the tool '" + tool + "' is missing\n");
}

TEST_F(FailedCaseEvidence, APassedCaseLeavesNothing) {
    const std::string evidence = files_.path("evidence");
    const CapturedRun suite = run_suite(evidence, false);
    EXPECT_EQ(suite.status, 0u) << suite.stdout_bytes;
    EXPECT_EQ(sorted_names(evidence), std::vector<std::string>{});
}

}  // namespace
}  // namespace caserun::testing
