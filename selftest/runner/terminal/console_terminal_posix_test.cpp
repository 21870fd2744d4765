#include "runner/terminal/console_terminal.h"

#include <gtest/gtest.h>

#include "support/recording_writer.h"

namespace caserun {
namespace {

TEST(ConsoleTerminalStandIn, IsATerminalWriterWhoseColoursWriteNothing) {
    std::string record;
    auto terminal = make_console_terminal(std::make_unique<testing::RecordingWriter>(
        record, testing::RecordingWriter::Options{}.marking_flushes()));
    EXPECT_TRUE(terminal->is_terminal_writer());
    ASSERT_TRUE(terminal->write("test a ... ").ok());
    ASSERT_TRUE(terminal->set_foreground(2).ok());
    ASSERT_TRUE(terminal->write("ok").ok());
    ASSERT_TRUE(terminal->reset_colour().ok());
    ASSERT_TRUE(terminal->flush().ok());
    EXPECT_EQ(record, "test a ... ok[flush]");
}

}  // namespace
}  // namespace caserun
