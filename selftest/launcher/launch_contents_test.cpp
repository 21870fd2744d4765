// What a tool receives: its arguments, its environment and its current directory; and the
// starts refused before anything is created.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>

#include "launcher/launcher.h"
#include "selftest/support/double_runs.h"
#include "selftest/support/scoped_env.h"
#include "selftest/support/test_platform.h"

namespace caserun::testing {
namespace {

struct ArgumentCase {
    const char* label;
    std::vector<std::string> arguments;
};

void PrintTo(const ArgumentCase& row, std::ostream* out) {
    *out << row.label;
}

class ArgumentRoundTrip : public ::testing::TestWithParam<ArgumentCase> {};

// What the tool's own parsing (CommandLineToArgvW on Windows, the argument vector on POSIX)
// gives back is exactly the program and the arguments of the description.
TEST_P(ArgumentRoundTrip, ToolSeesTheArgumentsUnchanged) {
    ToolFiles files;
    LaunchDescription description = double_launch();
    files.record_into(description, "record");
    // Replaces the whole list, so the tool gets the row's arguments and no others.
    description.arguments = GetParam().arguments;
    run_or_fail(description);
    // The tool's record counts the program itself as its first argument.
    std::vector<std::string> expected{description.program};
    expected.insert(expected.end(), description.arguments.begin(), description.arguments.end());
    EXPECT_EQ(files.record("record").texts("arg"), expected);
}

// On Windows the arguments travel as one command line, where backslashes are special only before a
// quote. `a b\` needs quotes for its blank, and its last backslash must then be doubled, `"a
// b\\"`, or it would escape the closing quote. The backslashes in `C:\dir\file` stand before no
// quote and must stay single. An empty argument exists only if it is written as a pair of quotes.
INSTANTIATE_TEST_SUITE_P(
    Quoting, ArgumentRoundTrip,
    ::testing::Values(
        ArgumentCase{"none", {}}, ArgumentCase{"plain", {"new-alarm", "test-id", "+1h"}},
        ArgumentCase{"empty", {"", "x", ""}},
        ArgumentCase{"blanks_and_tabs", {"a b", "\tx", "y\t", " "}},
        ArgumentCase{"git_path", {"C:/Program Files/Git/gsd-plan-phase 19"}},
        ArgumentCase{"quotes", {"a\"b", "\"", "\"\"", "say \"hi\""}},
        ArgumentCase{"backslashes_before_quotes", {"a\\\"b", "a\\\\\"b", "\\\\\"", "x \\\" y"}},
        ArgumentCase{"backslashes_at_the_end", {"a\\", "a b\\", "a b\\\\", "\\", "\\\\ \\\\"}},
        ArgumentCase{"backslashes_elsewhere", {"C:\\dir\\file", "\\\\server\\share", "a\\\\b c"}},
        ArgumentCase{
            "non_ascii",
            {"\xc3\xa9t\xc3\xa9", "\xe6\x97\xa5\xe6\x9c\xac \xe8\xaa\x9e", "\xf0\x9f\x94\x94"}},
        ArgumentCase{"punctuation", {"&|<>^%!", "'single'", "a=b;c", "--message-file=x y"}}),
    ByLabel());

TEST(RunCaptured, ToolStartsInTheSuitesCurrentDirectory) {
    ToolFiles files;
    LaunchDescription description = double_launch();
    files.record_into(description, "record");
    run_or_fail(description);
    // `u8string` gives UTF-8 on every platform, but in `char8_t`; the bytes are copied into a
    // plain string to be compared with the record.
    const std::u8string own = std::filesystem::current_path().u8string();
    EXPECT_EQ(files.record("record").texts("cwd"),
              std::vector<std::string>{std::string(own.begin(), own.end())});
}

TEST(RunCaptured, OverridesReachTheToolBesideTheInheritedVariables) {
    // Set in the suite's own environment, not in the description, so it can reach the tool only by
    // inheritance.
    const ScopedVariable inherited("CASERUN_LAUNCH_TEST_INHERITED", "from the suite");
    ToolFiles files;
    LaunchDescription description = double_launch({{"CASERUN_LAUNCH_TEST_OVERRIDE", "a=b c"}});
    files.record_into(description, "record");
    run_or_fail(description);
    const std::vector<std::string> seen = files.record("record").texts("env");
    // A count of 1 rules out a variable passed twice as well as one that is lost. The value holds
    // an `=` and a blank, which must arrive unchanged.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "CASERUN_LAUNCH_TEST_OVERRIDE=a=b c"), 1);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "CASERUN_LAUNCH_TEST_INHERITED=from the suite"),
              1);
}

TEST(RunCaptured, WithoutOverridesTheToolInheritsTheSuitesEnvironmentUnchanged) {
    ToolFiles files;
    // The record's own setting has to travel through the environment too.
    const ScopedVariable record("DOUBLE_RECORD", files.path("record"));
    run_or_fail(double_launch());
    std::vector<std::string> expected;
    // Read while `record` is still in scope, so DOUBLE_RECORD is in the expected list as it was in
    // the tool's environment.
    for (const auto& [name, value] : environment_snapshot())
        expected.push_back(name + "=" + value);
    // Wine moves its own variables to the end of every new process's block; the content is
    // what must not change.
    std::vector<std::string> seen = files.record("record").texts("env");
    // Sorting keeps duplicates, so a variable passed twice would still show as a difference.
    std::sort(expected.begin(), expected.end());
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, expected);
}

// `debug_text` is the complete text of the error, so a row fixes both its kind and its message.
struct Refusal {
    const char* label;
    LaunchDescription description;
    std::string debug_text;
};

void PrintTo(const Refusal& row, std::ostream* out) {
    *out << row.label;
}

class Refusals : public ::testing::TestWithParam<Refusal> {};

// A refused start creates nothing: no pipe, process or thread is left behind.
TEST_P(Refusals, StartIsRefusedWithTheFixedError) {
    // Taken before the run and compared after it, so only what this one start left open counts.
    const std::size_t handles_before = open_handle_count();
    PlatformResult<CapturedRun> run = run_captured(GetParam().description);
    ASSERT_FALSE(run.ok());
    EXPECT_EQ(run.error().debug_text(), GetParam().debug_text);
    EXPECT_EQ(open_handle_count(), handles_before);
}

const std::string nul_refusal =
    "Error { kind: InvalidInput, message: \"nul byte found in provided data\" }";
// Given when nothing follows the last separator of the path, and for an empty path. It differs
// from the NotFound error for a name that was looked for.
const std::string no_file_name =
    "Error { kind: InvalidInput, message: \"program path has no file name\" }";

LaunchDescription with_argument(std::string argument) {
    LaunchDescription description = double_launch();
    add_arg(description, std::move(argument));
    return description;
}

// Begins from an empty description, not from `double_launch`, so the program is the only thing
// that can be refused.
LaunchDescription with_program(std::string program) {
    LaunchDescription description;
    description.program = std::move(program);
    return description;
}

// Cut at its NUL, the first row's program would be the helper's own path, so the row shows that
// the whole string is checked and not just the part a C function would see. The last row has a
// proper file name and passes that check; it fails only when the search finds nothing.
INSTANTIATE_TEST_SUITE_P(
    BeforeStart, Refusals,
    ::testing::Values(
        Refusal{"nul_in_program",
                with_program(helper_program("tool_double") + std::string("\0x", 2)), nul_refusal},
        Refusal{"nul_in_argument", with_argument(std::string("a\0b", 3)), nul_refusal},
        Refusal{"nul_in_variable_name", double_launch({{std::string("A\0B", 3), "v"}}),
                nul_refusal},
        Refusal{"nul_in_variable_value", double_launch({{"NAME", std::string("v\0", 2)}}),
                nul_refusal},
        Refusal{"empty_program", with_program(""), no_file_name},
        Refusal{"program_ending_in_a_slash", with_program(build_dir() + "/"), no_file_name},
        Refusal{"bare_name_found_nowhere", with_program("caserun-no-such-program"),
                "Error { kind: NotFound, message: \"program not found\" }"}),
    ByLabel());

}  // namespace
}  // namespace caserun::testing
