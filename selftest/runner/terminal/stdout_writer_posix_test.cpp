/*
 * Checks the plain standard output writer by putting a pipe in place of descriptor 1. StdoutToPipe
 * swaps the descriptor when constructed and gives it back through restore(), which reading and
 * destruction both call. One test compares the bytes that arrive, the other closes the reading end
 * first and expects an error value.
 */
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "runner/terminal/writer.h"

namespace caserun {
namespace {

// Points descriptor 1 at a pipe for the test's lifetime; the test reads what reached it.
class StdoutToPipe {
  public:
    StdoutToPipe() {
        // Sends text that is already buffered to the real standard output instead of the pipe.
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        EXPECT_EQ(pipe(ends_), 0);
        dup2(ends_[1], STDOUT_FILENO);
        // Descriptor 1 is now the only writing end, so putting the old one back also ends the
        // stream for the reader.
        close(ends_[1]);
    }
    ~StdoutToPipe() {
        restore();
        if (ends_[0] >= 0)
            close(ends_[0]);
    }
    void restore() {
        // Makes repeated calls harmless: read_all() or a test may have restored already when the
        // destructor runs.
        if (saved_ < 0)
            return;
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        saved_ = -1;
    }
    std::string read_all() {
        // Closes the last writing end. Without this, the loop would wait for more bytes instead of
        // getting 0 at the end.
        restore();
        std::string bytes;
        char buffer[256];
        ssize_t got = 0;
        while ((got = read(ends_[0], buffer, sizeof buffer)) > 0) {
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
        return bytes;
    }
    void close_reading_end() {
        close(ends_[0]);
        // Marks the end as closed, so the destructor does not close the number a second time.
        ends_[0] = -1;
    }

  private:
    int saved_ = -1;
    int ends_[2] = {-1, -1};
};

TEST(PlainStdoutWriter, WritesBytesUnchangedAndIgnoresColour) {
    StdoutToPipe redirect;
    auto out = make_plain_stdout_writer();
    EXPECT_FALSE(out->is_terminal_writer());
    // The length is given because the text holds a zero byte, where the one-argument constructor
    // would stop.
    const std::string bytes("a\r\nb\0c\xff\n", 8);
    ASSERT_TRUE(out->write(bytes));
    ASSERT_TRUE(out->set_foreground(1));
    ASSERT_TRUE(out->write("end"));
    ASSERT_TRUE(out->reset_colour());
    ASSERT_TRUE(out->flush());
    EXPECT_EQ(redirect.read_all(), bytes + "end");
}

TEST(PlainStdoutWriter, BrokenPipeIsAnErrorValue) {
    // The runner ignores the signal; so does this test while it writes.
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    StdoutToPipe redirect;
    // With no reader left, a write to the pipe fails with EPIPE once SIGPIPE is ignored.
    redirect.close_reading_end();
    auto out = make_plain_stdout_writer();
    auto written = out->write("nobody reads this");
    redirect.restore();
    sigaction(SIGPIPE, &previous, nullptr);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind(), ErrorKind::BrokenPipe);
}

}  // namespace
}  // namespace caserun
