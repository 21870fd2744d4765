// The writers on standard output: the plain one, and the report output as the environment
// selects it, with standard output sent to a pipe, a file or a pseudo-terminal for the length of
// one test.

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "runner/terminal/report_output.h"
#include "runner/terminal/writer.h"
#include "selftest/runner/terminal/system_tools_posix.h"
#include "selftest/runner/terminal/terminfo_search_fixture.h"

namespace caserun {
namespace {

// Points descriptor 1 at a pipe for the test's lifetime; the test reads what reached it.
class StdoutToPipe {
  public:
    StdoutToPipe() {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        EXPECT_EQ(pipe(ends_), 0);
        dup2(ends_[1], STDOUT_FILENO);
        close(ends_[1]);
    }
    ~StdoutToPipe() {
        restore();
        if (ends_[0] >= 0)
            close(ends_[0]);
    }
    void restore() {
        if (saved_ < 0)
            return;
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        saved_ = -1;
    }
    std::string read_all() {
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
    redirect.close_reading_end();
    auto out = make_plain_stdout_writer();
    auto written = out->write("nobody reads this");
    redirect.restore();
    sigaction(SIGPIPE, &previous, nullptr);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind(), ErrorKind::BrokenPipe);
}

class ReportOutput : public testing::TerminfoTree {
  protected:
    void SetUp() override {
        TerminfoTree::SetUp();
        for (const char* name : {"TERM", "TERMINFO", "TERMINFO_DIRS", "MSYSCON"}) {
            if (const char* value = ::getenv(name))
                saved_.emplace_back(name, value);
            ::unsetenv(name);
        }
    }
    void TearDown() override {
        for (const char* name : {"TERM", "TERMINFO", "TERMINFO_DIRS", "MSYSCON"})
            ::unsetenv(name);
        for (const auto& [name, value] : saved_)
            ::setenv(name.c_str(), value.c_str(), 1);
        TerminfoTree::TearDown();
    }

    // The bytes that reach standard output while a report output colours one word; `before`
    // runs after the output is made and has written plain text, before the first colour.
    std::string coloured_word(const std::function<void()>& before = [] {}) {
        std::fflush(stdout);
        int saved = ::dup(STDOUT_FILENO);
        int file = ::open(path("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(file, STDOUT_FILENO);
        ::close(file);
        {
            auto output = make_report_output();
            EXPECT_TRUE(output->is_terminal_writer());
            EXPECT_TRUE(output->write("plain ").ok());
            before();
            EXPECT_TRUE(output->set_foreground(1).ok());
            EXPECT_TRUE(output->write("FAILED").ok());
            EXPECT_TRUE(output->reset_colour().ok());
            EXPECT_TRUE(output->flush().ok());
        }
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
        return testing::file_bytes(root_ / "stdout");
    }

    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(ReportOutput, ColoursWithTheDescriptionTermNames) {
    testing::TerminfoSource source;
    source.names = "xdemo";
    source.numbers = {{"colors", 8}};
    source.strings = {{"setaf", "<3%p1%d>"}, {"setab", "<4%p1%d>"}, {"sgr0", "<0>"}};
    put("db/x/xdemo", testing::TerminfoBuilder::build(source));
    ::setenv("TERMINFO", path("db").c_str(), 1);
    ::setenv("TERM", "xdemo", 1);
    EXPECT_EQ(coloured_word(), "plain <31>FAILED<0>");
}

// Output that is never coloured reads no description: the file is looked for at the first
// colour operation, so one that appears only after plain text was written is the one used.
TEST_F(ReportOutput, FindsTheDescriptionAtTheFirstColourOperation) {
    testing::TerminfoSource source;
    source.names = "xlate";
    source.numbers = {{"colors", 8}};
    source.strings = {{"setaf", "<3%p1%d>"}, {"setab", "<4%p1%d>"}, {"sgr0", "<0>"}};
    ::setenv("TERMINFO", path("db").c_str(), 1);
    ::setenv("TERMINFO_DIRS", path("empty").c_str(), 1);
    ::setenv("TERM", "xlate", 1);
    EXPECT_EQ(coloured_word([&] { put("db/x/xlate", testing::TerminfoBuilder::build(source)); }),
              "plain <31>FAILED<0>");
}

TEST_F(ReportOutput, FallsBackToMinttyOrToNoColour) {
    ::setenv("TERMINFO_DIRS", path("empty").c_str(), 1);
    EXPECT_EQ(coloured_word(), "plain FAILED") << "no TERM";
    ::setenv("TERM", "xdemo", 1);
    EXPECT_EQ(coloured_word(), "plain FAILED") << "no description";
    ::setenv("MSYSCON", "mintty.exe", 1);
    EXPECT_EQ(coloured_word(), "plain \x1b[31mFAILED\x1b[0m") << "under mintty";
}

}  // namespace
}  // namespace caserun
