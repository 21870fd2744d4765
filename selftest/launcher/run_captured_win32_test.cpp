// What only the Windows build has: 32-bit exit codes, program resolution, start errors and
// inheritable handles.

#include <gtest/gtest.h>

#include "double_runs.h"
#include "launcher/debug_text.h"
#include "launcher/file_ops.h"
#include "launcher/program_resolution.h"
#include "launcher/wide_text_win32.h"
#include "launcher/win32_headers.h"
#include "test_platform.h"

namespace caserun::testing {
namespace {

TEST(RunCapturedWin32, ExitCodesAboveTwoToTheThirtyFirstStayUnsigned) {
    const CapturedRun run = run_or_fail(double_launch({{"DOUBLE_EXIT_CODE", "3221225477"}}));
    EXPECT_EQ(run.status, 3221225477u);
    EXPECT_EQ(debug_exit_status(run.status), "ExitStatus(ExitStatus(3221225477))");
}

TEST(RunCapturedWin32, ToolInheritsOnlyItsOwnPipeEnds) {
    ToolFiles files;
    LaunchDescription description = double_launch();
    files.record_into(description, "record");
    run_or_fail(description);
    EXPECT_EQ(foreign_inheritance(files.record("record")), std::vector<std::string>{});
}

std::string without_suffix(std::string path) { return path.substr(0, path.size() - 4); }

TEST(ProgramResolution, AppendsExeWhenOnlyThatFileExists) {
    EnvironmentOverrides none;
    const std::string program = helper_program("tool_double");
    EXPECT_EQ(resolve_program(without_suffix(program), none).value(), program);
    EXPECT_EQ(resolve_program(program, none).value(), program);
    ToolFiles files;
    EXPECT_EQ(resolve_program(files.path("missing"), none).value(), files.path("missing"));
}

// The command line carries the program as written, not the file that was found for it.
TEST(ProgramResolution, CommandLineKeepsTheProgramAsWritten) {
    ToolFiles files;
    LaunchDescription description = double_launch();
    description.program = without_suffix(description.program);
    files.record_into(description, "record");
    run_or_fail(description);
    EXPECT_EQ(files.record("record").texts("command_line"), std::vector<std::string>{"\"" + description.program + "\""});
}

TEST(ProgramResolution, BareNameIsSearchedOnTheOverriddenPathFirst) {
    ToolFiles files;
    ASSERT_TRUE(write_file(files.path("cmd.exe"), "not a program").ok());
    EnvironmentOverrides overrides;
    overrides.set("Path", "C:\\caserun-nowhere;\"" + files.directory() + "\"");
    EXPECT_EQ(resolve_program("cmd", overrides).value(), files.path("cmd.exe"));
}

TEST(ProgramResolution, BareNameIsFoundInTheSystemDirectory) {
    wchar_t system[MAX_PATH];
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    const std::string expected = wide_to_utf8(std::wstring_view(system, length)) + "\\cmd.exe";
    EXPECT_EQ(resolve_program("cmd", EnvironmentOverrides()).value(), expected);
    EXPECT_EQ(resolve_program("cmd.exe", EnvironmentOverrides()).value(), expected);
}

TEST(ProgramResolution, RefusesABackslashAtTheEnd) {
    PlatformResult<std::string> resolved = resolve_program("C:\\tools\\", EnvironmentOverrides());
    ASSERT_FALSE(resolved.ok());
    EXPECT_EQ(resolved.error().debug_text(), "Error { kind: InvalidInput, message: \"program path has no file name\" }");
}

}  // namespace
}  // namespace caserun::testing
