// What only the Windows build has: 32-bit exit codes, program resolution, start errors and
// inheritable handles.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "base/debug_text.h"
#include "base/utf16.h"
#include "base/win32_headers.h"
#include "launcher/program_search.h"
#include "scratch/file_ops.h"
#include "selftest/support/double_runs.h"
#include "selftest/support/test_platform.h"

namespace caserun::testing {
namespace {

// Checks how Windows reports exit codes, handle inheritance, failed starts and program lookup. The
// first tests launch a tool double or a broken fixture and look at the captured run, the record
// file or the error. Most of the ProgramResolution tests call resolve_program directly and start
// no process, so they compare only paths and error text.
TEST(RunCapturedWin32, ExitCodesAboveTwoToTheThirtyFirstStayUnsigned) {
    // The value is above 2147483647; held in a signed 32-bit integer it would print as
    // -1073741819.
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

enum class Fixture { missing_file, missing_directory, directory, not_an_executable };

struct StartFailure {
    const char* label;
    Fixture fixture;
    // The error codes accepted for this row; matching one of them is enough.
    std::vector<std::int32_t> codes;
};

void PrintTo(const StartFailure& row, std::ostream* out) {
    *out << row.label;
}

class FailedCreateProcess : public ::testing::TestWithParam<StartFailure> {
  protected:
    // Only the last case creates a file. The first two differ in whether the parent directory
    // exists, which decides between "file not found" and "path not found".
    std::string program_for(Fixture fixture) {
        switch (fixture) {
            case Fixture::missing_file:
                return files_.path("missing.exe");
            case Fixture::missing_directory:
                return files_.path("missing\\tool.exe");
            case Fixture::directory:
                return files_.directory();
            case Fixture::not_an_executable:
                // The .exe name lets the file be found, so the start fails on its contents and not
                // on the lookup.
                EXPECT_TRUE(write_file(files_.path("text.exe"), "plain text").ok());
                return files_.path("text.exe");
        }
        return {};
    }
    ToolFiles files_;
};

// The error is CreateProcessW's own, with the system's text for its code, and the pipes made
// for the start are all closed again.
TEST_P(FailedCreateProcess, ReturnsTheSystemErrorAndLeavesNothingBehind) {
    LaunchDescription description;
    description.program = program_for(GetParam().fixture);
    // Counted after the fixture is made, so that only the launch can change the number.
    const std::size_t handles_before = open_handle_count();
    PlatformResult<CapturedRun> run = run_captured(description);
    ASSERT_FALSE(run.ok());
    // Must hold before the code is dereferenced below; an error that did not come from the system
    // might carry none.
    ASSERT_TRUE(run.error().os_code().has_value()) << run.error().debug_text();
    const std::int32_t code = *run.error().os_code();
    EXPECT_NE(std::find(GetParam().codes.begin(), GetParam().codes.end(), code),
              GetParam().codes.end())
        << code;
    EXPECT_EQ(run.error().debug_text(), PlatformError::from_os_code(code).debug_text());
    EXPECT_EQ(open_handle_count(), handles_before);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, FailedCreateProcess,
    ::testing::Values(
        StartFailure{"missing_file", Fixture::missing_file, {ERROR_FILE_NOT_FOUND}},
        StartFailure{"missing_directory", Fixture::missing_directory, {ERROR_PATH_NOT_FOUND}},
        // Windows refuses a directory as access denied, Wine as an invalid handle.
        StartFailure{"directory", Fixture::directory, {ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE}},
        StartFailure{"not_an_executable", Fixture::not_an_executable, {ERROR_BAD_EXE_FORMAT}}),
    ByLabel());

// Cuts the last four characters, so "tool.exe" becomes "tool". The path must end in a
// four-character suffix such as ".exe".
std::string without_suffix(std::string path) {
    return path.substr(0, path.size() - 4);
}

TEST(ProgramResolution, AppendsExeWhenOnlyThatFileExists) {
    EnvironmentOverrides none;
    const std::string program = helper_program("tool_double");
    EXPECT_EQ(resolve_program(without_suffix(program), none).value(), program);
    EXPECT_EQ(resolve_program(program, none).value(), program);
    ToolFiles files;
    // When neither the name nor the name with .exe exists, the path comes back unchanged as a
    // success, and the failure is left to the process start.
    EXPECT_EQ(resolve_program(files.path("missing"), none).value(), files.path("missing"));
}

// The command line carries the program as written, not the file that was found for it.
TEST(ProgramResolution, CommandLineKeepsTheProgramAsWritten) {
    ToolFiles files;
    LaunchDescription description = double_launch();
    description.program = without_suffix(description.program);
    files.record_into(description, "record");
    run_or_fail(description);
    // The double sees its program in quotes and still without .exe, although the file that ran has
    // it.
    EXPECT_EQ(files.record("record").texts("command_line"),
              std::vector<std::string>{"\"" + description.program + "\""});
}

TEST(ProgramResolution, BareNameIsSearchedOnTheOverriddenPathFirst) {
    ToolFiles files;
    // Resolution goes by file name and never starts this file, so its contents do not matter. The
    // name is one the system directory also has, so the result shows which place is searched
    // first.
    ASSERT_TRUE(write_file(files.path("cmd.exe"), "not a program").ok());
    EnvironmentOverrides overrides;
    // The entry that does not exist is passed over, and the quotes around the second are not part
    // of the directory.
    overrides.set("Path", "C:\\caserun-nowhere;\"" + files.directory() + "\"");
    EXPECT_EQ(resolve_program("cmd", overrides).value(), files.path("cmd.exe"));
}

TEST(ProgramResolution, BareNameIsFoundInTheSystemDirectory) {
    wchar_t system[MAX_PATH];
    // On success the length leaves out the terminating null, so the view below holds just the
    // path.
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    const std::string expected = wide_to_utf8(std::wstring_view(system, length)) + "\\cmd.exe";
    EXPECT_EQ(resolve_program("cmd", EnvironmentOverrides()).value(), expected);
    // A name that already ends in .exe does not get a second one.
    EXPECT_EQ(resolve_program("cmd.exe", EnvironmentOverrides()).value(), expected);
}

TEST(ProgramResolution, RefusesABackslashAtTheEnd) {
    PlatformResult<std::string> resolved = resolve_program("C:\\tools\\", EnvironmentOverrides());
    ASSERT_FALSE(resolved.ok());
    // The refusal comes from resolution itself, so the text has a kind and a message but no system
    // code.
    EXPECT_EQ(resolved.error().debug_text(),
              "Error { kind: InvalidInput, message: \"program path has no file name\" }");
}

}  // namespace
}  // namespace caserun::testing
