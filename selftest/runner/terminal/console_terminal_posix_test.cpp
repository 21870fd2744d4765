/*
 * Checks that colour calls on the POSIX console terminal succeed without adding bytes, and that
 * `stdout_is_terminal` answers for whatever descriptor 1 refers to at the moment of the call. The
 * second test redirects the process's real standard output, and puts the saved descriptor back
 * before its two final expectations.
 */
#include "runner/terminal/console_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "selftest/support/recording_writer.h"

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

TEST(StdoutIsTerminal, FollowsWhereStandardOutputGoes) {
    // Text still buffered would otherwise go to the next target of descriptor 1.
    std::fflush(stdout);
    int saved = ::dup(STDOUT_FILENO);
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
    bool to_file = stdout_is_terminal();
    // A pseudo-terminal provides a terminal even where the tests run without one. Its other end
    // can be opened only after `unlockpt`.
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ::dup2(terminal, STDOUT_FILENO);
    ::close(terminal);
    bool to_terminal = stdout_is_terminal();
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(master);
    EXPECT_FALSE(to_file);
    EXPECT_TRUE(to_terminal);
}

}  // namespace
}  // namespace caserun
