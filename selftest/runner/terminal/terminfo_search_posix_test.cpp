// Candidates that are no regular files must be refused without waiting or reading for ever.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "runner/terminal/terminfo_platform.h"
#include "selftest/runner/terminal/terminfo_search_fixture.h"

namespace caserun {
namespace {

class TerminfoSpecialFiles : public testing::TerminfoTree {};

TEST_F(TerminfoSpecialFiles, RefusesFifosAndDevices) {
    put("home/.terminfo/x/xdemo", entry("later"));
    std::filesystem::create_directories(root_ / "fifo" / "x");
    // Opened for reading without a writer, a FIFO would block a plain open for ever.
    ASSERT_EQ(::mkfifo(path("fifo/x/xdemo").c_str(), 0600), 0);
    std::filesystem::create_directories(root_ / "zero" / "x");
    std::filesystem::create_symlink("/dev/zero", root_ / "zero" / "x" / "xdemo");
    std::filesystem::create_directories(root_ / "dangling" / "x");
    std::filesystem::create_symlink(root_ / "nowhere", root_ / "dangling" / "x" / "xdemo");

    EXPECT_EQ(read_candidate_file(path("fifo/x/xdemo"), 4096).state, CandidateState::unreadable);
    EXPECT_EQ(read_candidate_file(path("zero/x/xdemo"), 4096).state, CandidateState::unreadable);
    EXPECT_EQ(read_candidate_file("/dev/null", 4096).state, CandidateState::unreadable);
    EXPECT_EQ(read_candidate_file(path("dangling/x/xdemo"), 4096).state, CandidateState::missing);
    for (const char* first : {"fifo", "zero"}) {
        TerminfoEnvironment environment{
            .term = "xdemo", .terminfo = path(first), .home = path("home")};
        EXPECT_EQ(found_name(environment), "(none)") << first;
    }
    EXPECT_EQ(found_name({.term = "xdemo", .terminfo = path("dangling"), .home = path("home")}),
              "later");
}

// Several directories in one variable, split at ":" with empty entries standing for the
// system database.
TEST_F(TerminfoSpecialFiles, SearchesTerminfoDirsInOrder) {
    put("one/x/xdemo", entry("from-one"));
    put("two/x/xdemo", entry("from-two"));
    EXPECT_EQ(found_name({.term = "xdemo",
                          .terminfo_dirs = path("absent") + ":" + path("two") + ":" + path("one")}),
              "from-two");
    EXPECT_EQ(found_name({.term = "xdemo", .terminfo = path("one"), .terminfo_dirs = path("two")}),
              "from-one");
}

}  // namespace
}  // namespace caserun
