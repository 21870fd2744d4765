// Running a tool to completion: exit status, both output streams whole, standard input.

#include <gtest/gtest.h>

#include <ostream>

#include "base/debug_text.h"
#include "launcher/launcher.h"
#include "selftest/support/double_runs.h"
#include "selftest/support/test_platform.h"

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

void PrintTo(const StreamBytes& row, std::ostream* out) {
    *out << row.label;
}

class ExactBytes : public ::testing::TestWithParam<StreamBytes> {};

// Nothing is decoded or translated on the way: invalid UTF-8, NULs and line ends arrive as sent.
TEST_P(ExactBytes, BothStreamsArriveUnchanged) {
    const StreamBytes& bytes = GetParam();
    const CapturedRun run =
        run_or_fail(double_launch({{"DOUBLE_STDOUT_HEX", to_hex(bytes.stdout_bytes)},
                                   {"DOUBLE_STDERR_HEX", to_hex(bytes.stderr_bytes)}}));
    EXPECT_EQ(run.stdout_bytes, bytes.stdout_bytes);
    EXPECT_EQ(run.stderr_bytes, bytes.stderr_bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, ExactBytes,
    ::testing::Values(StreamBytes{"nothing", "", ""},
                      StreamBytes{"text", "out\n", "NEW-ALARM-SCHEDULED\n"},
                      StreamBytes{"invalid_utf8", "\xff\xfe\xc3", "\xed\xa0\x80"},
                      StreamBytes{"line_ends_and_nul", std::string("a\r\nb\n\0c\r", 8), "\r\n\x1a"},
                      StreamBytes{"one_stream_only", "", "only stderr"}),
    ByLabel());

// Both outputs exceed the pipe quota while the tool never reads its input: only draining both
// streams while the input is written keeps the three of them from blocking each other.
TEST(RunCaptured, OutputsBeyondThePipeQuotaWithInputNeverRead) {
    LaunchDescription description = double_launch({{"DOUBLE_STDOUT_COUNT", "300000"},
                                                   {"DOUBLE_STDERR_COUNT", "200000"},
                                                   {"DOUBLE_EXIT_CODE", "5"}});
    set_stdin(description, filler_bytes(1 << 20, 7));
    const CapturedRun run = run_or_fail(description);
    EXPECT_EQ(run.status, 5u);
    EXPECT_TRUE(same_bytes(run.stdout_bytes, filler_bytes(300000, 0)));
    EXPECT_TRUE(same_bytes(run.stderr_bytes, filler_bytes(200000, 1)));
}

TEST(RunCaptured, LargeTransferOnBothStreamsArrivesWhole) {
    const std::size_t half = large_transfer_bytes() / 2;
    const CapturedRun run =
        run_or_fail(double_launch({{"DOUBLE_STDOUT_COUNT", std::to_string(half)},
                                   {"DOUBLE_STDERR_COUNT", std::to_string(half)}}));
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
        if (seen.size() != 1)
            return std::nullopt;
        return seen[0];
    }
    ToolFiles files_;
    CapturedRun run_;
};

TEST_F(StandardInput, EveryByteReachesTheTool) {
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<char>(i));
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
    LaunchDescription description =
        double_launch({{"DOUBLE_EXIT_CODE", "7"}, {"DOUBLE_STDOUT_HEX", to_hex("done")}});
    set_stdin(description, filler_bytes(4 << 20, 9));
    const CapturedRun run = run_or_fail(description);
    EXPECT_EQ(run.status, 7u);
    EXPECT_EQ(run.stdout_bytes, "done");
}

// The run ends only when every holder of the output pipes has closed them, so what a
// grandchild writes after the tool itself has exited is still captured.
TEST(RunCaptured, WaitsForEveryHolderOfTheOutputPipes) {
    const CapturedRun run =
        run_or_fail(double_launch({{"DOUBLE_STDOUT_HEX", to_hex("early ")},
                                   {"DOUBLE_GRANDCHILD_MS", "300"},
                                   {"DOUBLE_GRANDCHILD_STDOUT_HEX", to_hex("late")}}));
    EXPECT_EQ(run.stdout_bytes, "early late");
}

}  // namespace
}  // namespace caserun::testing
