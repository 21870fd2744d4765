// The report output as the environment selects it, with standard output sent to a file or to
// a pseudo-terminal for the length of one test.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "runner/terminal/system_tools_posix.h"
#include "runner/terminal/terminfo_search_fixture.h"
#include "runner/terminal/writer.h"

namespace caserun {
namespace {

// Clears the four variables that steer the choice of output, so that a test starts without the
// settings of the machine it runs on, and puts them back afterwards.
class ReportOutput : public testing::TerminfoTree {
  protected:
    void SetUp() override {
        TerminfoTree::SetUp();
        for (const char* name : {"TERM", "TERMINFO", "TERMINFO_DIRS", "MSYSCON"}) {
            // The value is copied before unsetenv, which may invalidate the pointer getenv
            // returned.
            if (const char* value = ::getenv(name))
                saved_.emplace_back(name, value);
            ::unsetenv(name);
        }
    }
    void TearDown() override {
        // Clearing comes first, so that a variable a test set but the environment never had does
        // not stay behind.
        for (const char* name : {"TERM", "TERMINFO", "TERMINFO_DIRS", "MSYSCON"})
            ::unsetenv(name);
        for (const auto& [name, value] : saved_)
            ::setenv(name.c_str(), value.c_str(), 1);
        TerminfoTree::TearDown();
    }

    // The bytes that reach standard output while a report output colours one word.
    std::string coloured_word() {
        // Text already buffered must leave for the real standard output before descriptor 1
        // changes, or it would land in the file.
        std::fflush(stdout);
        int saved = ::dup(STDOUT_FILENO);
        // O_TRUNC lets one test call this several times and see only the bytes of the latest call.
        int file = ::open(path("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(file, STDOUT_FILENO);
        ::close(file);
        {
            // The output is created after the redirection and destroyed at the end of this block,
            // before descriptor 1 is put back.
            auto output = make_report_output();
            // Holds even though descriptor 1 is a plain file, and also in the cases where no
            // colour is written.
            EXPECT_TRUE(output->is_terminal_writer());
            EXPECT_TRUE(output->set_foreground(1).ok());
            EXPECT_TRUE(output->write("FAILED").ok());
            EXPECT_TRUE(output->reset_colour().ok());
            EXPECT_TRUE(output->flush().ok());
        }
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
        return testing::file_bytes(root_ / "stdout");
    }

    // Only variables that were set at the start are listed; the others are simply left unset.
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(ReportOutput, ColoursWithTheDescriptionTermNames) {
    testing::TerminfoSource source;
    source.names = "xdemo";
    source.numbers = {{"colors", 8}};
    // "setab" is never written here, but without it the colour count would be 0 and "setaf" would
    // not be used. The angle brackets tell these sequences from the ANSI ones of the fallback.
    source.strings = {{"setaf", "<3%p1%d>"}, {"setab", "<4%p1%d>"}, {"sgr0", "<0>"}};
    put("db/x/xdemo", testing::TerminfoBuilder::build(source));
    ::setenv("TERMINFO", path("db").c_str(), 1);
    ::setenv("TERM", "xdemo", 1);
    // Colour 1 through `<3%p1%d>` gives `<31>`.
    EXPECT_EQ(coloured_word(), "<31>FAILED<0>");
}

// The settings add up from step to step: TERM still names the undescribed terminal when MSYSCON is
// set, so the last check shows the fallback taking over from a failed search.
TEST_F(ReportOutput, FallsBackToMinttyOrToNoColour) {
    ::setenv("TERMINFO_DIRS", path("empty").c_str(), 1);
    EXPECT_EQ(coloured_word(), "FAILED") << "no TERM";
    ::setenv("TERM", "xdemo", 1);
    EXPECT_EQ(coloured_word(), "FAILED") << "no description";
    ::setenv("MSYSCON", "mintty.exe", 1);
    EXPECT_EQ(coloured_word(), "\x1b[31mFAILED\x1b[0m") << "under mintty";
}

TEST(StdoutIsTerminal, FollowsWhereStandardOutputGoes) {
    std::fflush(stdout);
    int saved = ::dup(STDOUT_FILENO);
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
    bool to_file = stdout_is_terminal();
    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of the test
    // process.
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    // grantpt and unlockpt have to come before the terminal end is opened by name.
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ::dup2(terminal, STDOUT_FILENO);
    ::close(terminal);
    bool to_terminal = stdout_is_terminal();
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(master);
    // Both answers are checked after descriptor 1 is back, so that a failure message reaches the
    // real output.
    EXPECT_FALSE(to_file);
    EXPECT_TRUE(to_terminal);
}

}  // namespace
}  // namespace caserun
