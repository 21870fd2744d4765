// Running a tool to completion: exit status, both output streams whole, standard input, and
// the refusals that come before anything is started.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "double_runs.h"
#include "launcher/debug_text.h"
#include "launcher/launch_description.h"
#include "test_platform.h"

namespace caserun::testing {
namespace {

using tool_double::filler_bytes;
using tool_double::to_hex;

TEST(RunCaptured, NonZeroExitIsAResultNotAnError) {
    PlatformResult<CapturedRun> run = run_captured(double_launch({{"DOUBLE_EXIT_CODE", "3"}}));
    ASSERT_TRUE(run.ok()) << run.error().debug_text();
    EXPECT_EQ(run.value().status, 3u);
    EXPECT_FALSE(succeeded(run.value()));
    EXPECT_EQ(debug_exit_status(run.value().status), "ExitStatus(ExitStatus(3))");
}

TEST(RunCaptured, ZeroExitSucceeds) {
    const CapturedRun run = run_or_fail(double_launch());
    EXPECT_EQ(run.status, 0u);
    EXPECT_TRUE(succeeded(run));
}

struct StreamBytes {
    const char* label;
    std::string stdout_bytes;
    std::string stderr_bytes;
};

class ExactBytes : public ::testing::TestWithParam<StreamBytes> {};

// Nothing is decoded or translated on the way: invalid UTF-8, NULs and line ends arrive as sent.
TEST_P(ExactBytes, BothStreamsArriveUnchanged) {
    const StreamBytes& bytes = GetParam();
    const CapturedRun run = run_or_fail(double_launch(
        {{"DOUBLE_STDOUT_HEX", to_hex(bytes.stdout_bytes)}, {"DOUBLE_STDERR_HEX", to_hex(bytes.stderr_bytes)}}));
    EXPECT_EQ(run.stdout_bytes, bytes.stdout_bytes);
    EXPECT_EQ(run.stderr_bytes, bytes.stderr_bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, ExactBytes,
    ::testing::Values(StreamBytes{"nothing", "", ""}, StreamBytes{"text", "out\n", "NEW-ALARM-SCHEDULED\n"},
                      StreamBytes{"invalid_utf8", "\xff\xfe\xc3", "\xed\xa0\x80"},
                      StreamBytes{"line_ends_and_nul", std::string("a\r\nb\n\0c\r", 8), "\r\n\x1a"},
                      StreamBytes{"one_stream_only", "", "only stderr"}),
    ByLabel());

// Both outputs exceed the pipe quota while the tool never reads its input: only draining both
// streams while the input is written keeps the three of them from blocking each other.
TEST(RunCaptured, OutputsBeyondThePipeQuotaWithInputNeverRead) {
    LaunchDescription description =
        double_launch({{"DOUBLE_STDOUT_COUNT", "300000"}, {"DOUBLE_STDERR_COUNT", "200000"}, {"DOUBLE_EXIT_CODE", "5"}});
    set_stdin(description, filler_bytes(1 << 20, 7));
    const CapturedRun run = run_or_fail(description);
    EXPECT_EQ(run.status, 5u);
    EXPECT_TRUE(same_bytes(run.stdout_bytes, filler_bytes(300000, 0)));
    EXPECT_TRUE(same_bytes(run.stderr_bytes, filler_bytes(200000, 1)));
}

TEST(RunCaptured, LargeTransferOnBothStreamsArrivesWhole) {
    const std::size_t half = large_transfer_bytes() / 2;
    const CapturedRun run = run_or_fail(double_launch(
        {{"DOUBLE_STDOUT_COUNT", std::to_string(half)}, {"DOUBLE_STDERR_COUNT", std::to_string(half)}}));
    EXPECT_TRUE(same_bytes(run.stdout_bytes, filler_bytes(half, 0)));
    EXPECT_TRUE(same_bytes(run.stderr_bytes, filler_bytes(half, 1)));
}

class StandardInput : public ::testing::Test {
protected:
    // The input the double read, as it recorded it; absent when it recorded none.
    std::optional<std::string> input_seen(LaunchDescription description) {
        set_env(description, "DOUBLE_READ_STDIN", "1");
        files_.record_into(description, "record");
        run_ = run_or_fail(description);
        const std::vector<std::string> seen = files_.record("record").texts("stdin");
        if (seen.size() != 1) return std::nullopt;
        return seen[0];
    }
    ToolFiles files_;
    CapturedRun run_;
};

TEST_F(StandardInput, EveryByteReachesTheTool) {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    bytes += filler_bytes(300000, 3);
    LaunchDescription description = double_launch();
    set_stdin(description, bytes);
    const std::optional<std::string> seen = input_seen(description);
    ASSERT_TRUE(seen.has_value());
    EXPECT_TRUE(same_bytes(*seen, bytes));
}

// A tool that reads without being given input must not wait for input that never comes.
TEST_F(StandardInput, NoInputBytesMeanEndOfFileAtOnce) {
    EXPECT_EQ(input_seen(double_launch()), std::optional<std::string>(""));
}

TEST_F(StandardInput, EmptyInputBytesMeanEndOfFile) {
    LaunchDescription description = double_launch();
    set_stdin(description, "");
    EXPECT_EQ(input_seen(description), std::optional<std::string>(""));
}

TEST(RunCaptured, InputForAToolThatExitsWithoutReadingIsDropped) {
    LaunchDescription description = double_launch({{"DOUBLE_EXIT_CODE", "7"}, {"DOUBLE_STDOUT_HEX", to_hex("done")}});
    set_stdin(description, filler_bytes(4 << 20, 9));
    const CapturedRun run = run_or_fail(description);
    EXPECT_EQ(run.status, 7u);
    EXPECT_EQ(run.stdout_bytes, "done");
}

// The run ends only when every holder of the output pipes has closed them, so what a
// grandchild writes after the tool itself has exited is still captured.
TEST(RunCaptured, WaitsForEveryHolderOfTheOutputPipes) {
    const CapturedRun run = run_or_fail(double_launch({{"DOUBLE_STDOUT_HEX", to_hex("early ")},
                                                       {"DOUBLE_GRANDCHILD_MS", "300"},
                                                       {"DOUBLE_GRANDCHILD_STDOUT_HEX", to_hex("late")}}));
    EXPECT_EQ(run.stdout_bytes, "early late");
}

struct ArgumentCase {
    const char* label;
    std::vector<std::string> arguments;
};

class ArgumentRoundTrip : public ::testing::TestWithParam<ArgumentCase> {};

// What the tool's own parsing (CommandLineToArgvW on Windows, the argument vector on POSIX)
// gives back is exactly the program and the arguments of the description.
TEST_P(ArgumentRoundTrip, ToolSeesTheArgumentsUnchanged) {
    ToolFiles files;
    LaunchDescription description = double_launch();
    files.record_into(description, "record");
    description.arguments = GetParam().arguments;
    run_or_fail(description);
    std::vector<std::string> expected{description.program};
    expected.insert(expected.end(), description.arguments.begin(), description.arguments.end());
    EXPECT_EQ(files.record("record").texts("arg"), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Quoting, ArgumentRoundTrip,
    ::testing::Values(
        ArgumentCase{"none", {}}, ArgumentCase{"plain", {"new-alarm", "test-id", "+1h"}},
        ArgumentCase{"empty", {"", "x", ""}}, ArgumentCase{"blanks_and_tabs", {"a b", "\tx", "y\t", " "}},
        ArgumentCase{"git_path", {"C:/Program Files/Git/gsd-plan-phase 19"}},
        ArgumentCase{"quotes", {"a\"b", "\"", "\"\"", "say \"hi\""}},
        ArgumentCase{"backslashes_before_quotes", {"a\\\"b", "a\\\\\"b", "\\\\\"", "x \\\" y"}},
        ArgumentCase{"backslashes_at_the_end", {"a\\", "a b\\", "a b\\\\", "\\", "\\\\ \\\\"}},
        ArgumentCase{"backslashes_elsewhere", {"C:\\dir\\file", "\\\\server\\share", "a\\\\b c"}},
        ArgumentCase{"non_ascii", {"\xc3\xa9t\xc3\xa9", "\xe6\x97\xa5\xe6\x9c\xac \xe8\xaa\x9e", "\xf0\x9f\x94\x94"}},
        ArgumentCase{"punctuation", {"&|<>^%!", "'single'", "a=b;c", "--message-file=x y"}}),
    ByLabel());

TEST(RunCaptured, ToolStartsInTheSuitesCurrentDirectory) {
    ToolFiles files;
    LaunchDescription description = double_launch();
    files.record_into(description, "record");
    run_or_fail(description);
    const std::u8string own = std::filesystem::current_path().u8string();
    EXPECT_EQ(files.record("record").texts("cwd"), std::vector<std::string>{std::string(own.begin(), own.end())});
}

TEST(RunCaptured, OverridesReachTheToolBesideTheInheritedVariables) {
    const ScopedVariable inherited("CASERUN_LAUNCH_TEST_INHERITED", "from the suite");
    ToolFiles files;
    LaunchDescription description = double_launch({{"CASERUN_LAUNCH_TEST_OVERRIDE", "a=b c"}});
    files.record_into(description, "record");
    run_or_fail(description);
    const std::vector<std::string> seen = files.record("record").texts("env");
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "CASERUN_LAUNCH_TEST_OVERRIDE=a=b c"), 1);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "CASERUN_LAUNCH_TEST_INHERITED=from the suite"), 1);
    // The block is written in the platform's name order.
    std::vector<std::string> names;
    for (const std::string& entry : seen) names.push_back(entry.substr(0, entry.find('=', 1)));
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return environment_name_less(a, b);
    }));
}

TEST(RunCaptured, WithoutOverridesTheToolInheritsTheSuitesEnvironmentUnchanged) {
    ToolFiles files;
    // The record's own setting has to travel through the environment too.
    const ScopedVariable record("DOUBLE_RECORD", files.path("record"));
    run_or_fail(double_launch());
    std::vector<std::string> expected;
    for (const auto& [name, value] : environment_snapshot()) expected.push_back(name + "=" + value);
    EXPECT_EQ(files.record("record").texts("env"), expected);
}

struct Refusal {
    const char* label;
    LaunchDescription description;
    std::string debug_text;
};

class Refusals : public ::testing::TestWithParam<Refusal> {};

// A refused start creates nothing: no pipe, process or thread is left behind.
TEST_P(Refusals, StartIsRefusedWithTheFixedError) {
    const std::size_t handles_before = open_handle_count();
    PlatformResult<CapturedRun> run = run_captured(GetParam().description);
    ASSERT_FALSE(run.ok());
    EXPECT_EQ(run.error().debug_text(), GetParam().debug_text);
    EXPECT_EQ(open_handle_count(), handles_before);
}

const std::string nul_refusal = "Error { kind: InvalidInput, message: \"nul byte found in provided data\" }";
const std::string no_file_name = "Error { kind: InvalidInput, message: \"program path has no file name\" }";

LaunchDescription with_argument(std::string argument) {
    LaunchDescription description = double_launch();
    add_arg(description, std::move(argument));
    return description;
}

LaunchDescription with_program(std::string program) {
    LaunchDescription description;
    description.program = std::move(program);
    return description;
}

INSTANTIATE_TEST_SUITE_P(
    BeforeStart, Refusals,
    ::testing::Values(
        Refusal{"nul_in_program", with_program(helper_program("tool_double") + std::string("\0x", 2)), nul_refusal},
        Refusal{"nul_in_argument", with_argument(std::string("a\0b", 3)), nul_refusal},
        Refusal{"nul_in_variable_name", double_launch({{std::string("A\0B", 3), "v"}}), nul_refusal},
        Refusal{"nul_in_variable_value", double_launch({{"NAME", std::string("v\0", 2)}}), nul_refusal},
        Refusal{"empty_program", with_program(""), no_file_name},
        Refusal{"program_ending_in_a_slash", with_program(build_dir() + "/"), no_file_name},
        Refusal{"bare_name_found_nowhere", with_program("caserun-no-such-program"),
                "Error { kind: NotFound, message: \"program not found\" }"}),
    ByLabel());

}  // namespace
}  // namespace caserun::testing
