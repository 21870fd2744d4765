/*
 * Checks the plain standard output writer on Windows by making a pipe the standard output handle
 * and looking at what comes out of it. One test expects the bytes unchanged, with nothing added by
 * the colour calls; the other expects an error value once the reading end is closed. Both install
 * the pipe before they make the writer.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/win32_headers.h"
#include "runner/terminal/writer.h"

namespace caserun {
namespace {

// Makes a pipe the standard output handle for the test's lifetime.
class StdoutToPipe {
  public:
    StdoutToPipe() {
        std::fflush(stdout);
        saved_ = GetStdHandle(STD_OUTPUT_HANDLE);
        EXPECT_TRUE(CreatePipe(&read_end_, &write_end_, nullptr, 1 << 16));
        SetStdHandle(STD_OUTPUT_HANDLE, write_end_);
    }
    ~StdoutToPipe() {
        restore();
        CloseHandle(read_end_);
    }
    void restore() {
        // A null write_end_ marks the work as done, so the destructor can call this again after a
        // test already has.
        if (write_end_ == nullptr)
            return;
        SetStdHandle(STD_OUTPUT_HANDLE, saved_);
        CloseHandle(write_end_);
        write_end_ = nullptr;
    }
    std::string read_all() {
        // The write end must be closed first. While it is open, ReadFile on the drained pipe would
        // wait instead of failing, and the loop would not end.
        restore();
        std::string bytes;
        char buffer[256];
        DWORD got = 0;
        while (ReadFile(read_end_, buffer, sizeof buffer, &got, nullptr) && got > 0) {
            bytes.append(buffer, got);
        }
        return bytes;
    }
    void close_reading_end() {
        CloseHandle(read_end_);
        read_end_ = nullptr;
    }

  private:
    HANDLE saved_ = nullptr;
    HANDLE read_end_ = nullptr;
    HANDLE write_end_ = nullptr;
};

TEST(PlainStdoutWriter, WritesBytesUnchangedAndIgnoresColour) {
    StdoutToPipe redirect;
    auto out = make_plain_stdout_writer();
    EXPECT_FALSE(out->is_terminal_writer());
    const std::string bytes("a\r\nb\0c\xff\n", 8);
    ASSERT_TRUE(out->write(bytes));
    ASSERT_TRUE(out->set_foreground(1));
    ASSERT_TRUE(out->write("end"));
    ASSERT_TRUE(out->reset_colour());
    ASSERT_TRUE(out->flush());
    EXPECT_EQ(redirect.read_all(), bytes + "end");
}

TEST(PlainStdoutWriter, ClosedPipeIsAnErrorValue) {
    StdoutToPipe redirect;
    redirect.close_reading_end();
    auto out = make_plain_stdout_writer();
    auto written = out->write("nobody reads this");
    redirect.restore();
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind(), ErrorKind::BrokenPipe);
}

}  // namespace
}  // namespace caserun
