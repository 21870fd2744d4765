/*
 * Drives the console terminal with a fake set of console calls and a recording writer that log
 * into one list, which makes the order of writes, flushes and attribute changes visible.
 * `console_on` joins the two for the colour tests. The last test hands the fake console straight
 * to `stdout_is_terminal`, which judges by console mode, pipe type and file name.
 */
#include "runner/terminal/console_terminal.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "runner/terminal/console_terminal_win32.h"
#include "selftest/support/recording_writer.h"

namespace caserun {
namespace {

using testing::RecordingWriter;

// Console calls that log into the same list as the writer, so the order of flushes and
// attribute changes shows.
class FakeConsole final : public ConsoleCalls {
  public:
    // The defaults describe a plain file: no screen attributes, no console mode, no pipe and no
    // name. Rows set only what differs.
    struct Setup {
        std::optional<std::uint16_t> attributes{};
        bool console_mode = false;
        bool pipe = false;
        std::optional<std::wstring> name{};
    };
    // The log is held by reference and must outlive the console.
    FakeConsole(Setup setup, std::vector<std::string>& log) : setup_(std::move(setup)), log_(log) {}

    std::optional<std::uint16_t> screen_attributes() override { return setup_.attributes; }
    void set_text_attributes(std::uint16_t attributes) override {
        char text[16];
        std::snprintf(text, sizeof text, "[attr %02X]", attributes);
        log_.emplace_back(text);
    }
    bool has_console_mode() override { return setup_.console_mode; }
    bool is_pipe() override { return setup_.pipe; }
    std::optional<std::wstring> file_name() override { return setup_.name; }

  private:
    Setup setup_;
    std::vector<std::string>& log_;
};

// `bytes` holds what the writer received, `steps` the same mixed with attribute changes. The
// terminal's writer and console refer to both, so the run must be declared before the terminal.
struct ConsoleRun {
    std::string bytes;
    std::vector<std::string> steps;
};

std::string joined(const std::vector<std::string>& steps) {
    std::string text;
    for (const auto& step : steps)
        text += step;
    return text;
}

// The recording options are added to those the caller passes, such as a failure. `defaults`
// without a value stands for a console whose attributes cannot be read.
std::unique_ptr<TerminalWriter> console_on(ConsoleRun& run, std::optional<std::uint16_t> defaults,
                                           RecordingWriter::Options options = {}) {
    options.marking_flushes().recording_steps(run.steps);
    return make_console_terminal(
        std::make_unique<RecordingWriter>(run.bytes, options),
        std::make_unique<FakeConsole>(FakeConsole::Setup{.attributes = defaults}, run.steps));
}

TEST(ConsoleTerminal, SetsAttributesAfterFlushingAndAddsNoBytes) {
    ConsoleRun run;
    auto terminal = console_on(run, 0x1E);  // bright yellow on blue
    EXPECT_TRUE(terminal->is_terminal_writer());
    ASSERT_TRUE(terminal->write("test a ... ").ok());
    ASSERT_TRUE(terminal->set_foreground(2).ok());
    ASSERT_TRUE(terminal->write("ok").ok());
    ASSERT_TRUE(terminal->reset_colour().ok());
    ASSERT_TRUE(terminal->set_foreground(9).ok());
    ASSERT_TRUE(terminal->set_foreground(3).ok());
    ASSERT_TRUE(terminal->reset_colour().ok());
    // In a Windows attribute the low four bits are the foreground and the next four the
    // background, with red and blue swapped against terminal colour numbers. Over 0x1E, colour 2
    // gives 12, colour 9 (bright red, 8 + 1) gives 1C and colour 3 gives 16; the background 1
    // stays, and a reset restores 1E.
    EXPECT_EQ(joined(run.steps),
              "test a ... [flush][attr 12]ok[flush][attr 1E][flush][attr 1C][flush][attr 16]"
              "[flush][attr 1E]");
    // Five colour operations leave five flushes and no other bytes.
    EXPECT_EQ(run.bytes, "test a ... [flush]ok[flush][flush][flush][flush]");
}

TEST(ConsoleTerminal, DefaultsToWhiteOnBlackWithoutAScreenBuffer) {
    ConsoleRun run;
    auto terminal = console_on(run, std::nullopt);
    ASSERT_TRUE(terminal->set_foreground(1).ok());
    ASSERT_TRUE(terminal->reset_colour().ok());
    EXPECT_EQ(joined(run.steps), "[flush][attr 04][flush][attr 07]");
}

// A failing flush is no reason to leave the colour unchanged or to fail the report.
TEST(ConsoleTerminal, IgnoresFlushErrors) {
    ConsoleRun run;
    // The flush inside `set_foreground` is the writer's first operation, so it is the one that
    // fails; no flush is logged, yet the attribute is set. The later write succeeds.
    auto terminal = console_on(run, 0x07, RecordingWriter::Options{}.failing_at(1));
    ASSERT_TRUE(terminal->set_foreground(6).ok());
    EXPECT_EQ(joined(run.steps), "[attr 03]");
    auto write = terminal->write("x");
    EXPECT_TRUE(write.ok());
}

TEST(ConsoleTerminal, WriteErrorsReachTheCaller) {
    ConsoleRun run;
    auto terminal = console_on(run, 0x07, RecordingWriter::Options{}.failing_at(1));
    auto write = terminal->write("x");
    ASSERT_FALSE(write.ok());
    EXPECT_EQ(write.error().kind(), ErrorKind::BrokenPipe);
}

// Console mode is enough by itself. Otherwise both a pipe and a pty-style name are needed: a file
// with such a name fails, and so does a pipe whose name lacks the `pty` part.
TEST(ConsoleTerminal, StdoutIsATerminalOnAConsoleOrAnMsysPty) {
    struct Row {
        const char* what;
        FakeConsole::Setup setup;
        bool expected;
    };
    const Row rows[] = {
        {"console", {.console_mode = true}, true},
        {"mintty pipe", {.pipe = true, .name = L"\\msys-1888ae32e00d56aa-pty0-to-master"}, true},
        {"cygwin pipe", {.pipe = true, .name = L"\\cygwin-0123-pty2-from-master"}, true},
        {"plain pipe", {.pipe = true, .name = L"\\msys-1888ae32e00d56aa-pipe-0x1"}, false},
        {"pipe without name", {.pipe = true}, false},
        {"file with pty name", {.name = L"\\msys-1-pty0-to-master"}, false},
        {"file", {}, false},
    };
    std::vector<std::string> log;
    for (const Row& row : rows) {
        FakeConsole console(row.setup, log);
        EXPECT_EQ(stdout_is_terminal(console), row.expected) << row.what;
    }
}

}  // namespace
}  // namespace caserun
