// Moving a failed case's home on POSIX: one rename on the same file system carries links as
// links; across file systems the copy takes directories and regular files only (no link
// followed, no FIFO opened for good) and then the home is removed.

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scratch/evidence_folder.h"
#include "scratch/file_ops.h"
#include "selftest/scratch/scratch_test_helpers.h"

namespace caserun {
namespace {

using testing::entry_exists;
using testing::entry_names;
using testing::read_file;

class MoveTree : public testing::PrivateTempDirTest {
  protected:
    // A home with a file, a read-only file deeper down, a link that leads outside and a FIFO.
    std::string make_home() {
        const std::string home = join_path(base(), "home");
        EXPECT_TRUE(create_dir_tree(join_path(home, "sub")).ok());
        EXPECT_TRUE(write_file(join_path(home, "a.txt"), "a").ok());
        EXPECT_TRUE(write_file(join_path(join_path(home, "sub"), "b.txt"), "b").ok());
        EXPECT_EQ(::chmod(join_path(join_path(home, "sub"), "b.txt").c_str(), 0400), 0);
        canary_ = outside("canary.txt");
        EXPECT_TRUE(write_file(canary_, "canary").ok());
        EXPECT_EQ(::symlink(canary_.c_str(), join_path(home, "out").c_str()), 0);
        EXPECT_EQ(::mkfifo(join_path(home, "pipe").c_str(), 0600), 0);
        return home;
    }

    std::string canary_;
};

TEST_F(MoveTree, OnOneFileSystemRenamesAndKeepsLinksAsLinks) {
    const std::string home = make_home();
    const std::string target = outside("kept");
    ASSERT_TRUE(move_tree(home, target));
    EXPECT_FALSE(entry_exists(home));
    EXPECT_EQ(entry_names(target), (std::vector<std::string>{"a.txt", "out", "pipe", "sub"}));
    struct stat status {};
    ASSERT_EQ(::lstat(join_path(target, "out").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    EXPECT_EQ(read_file(canary_), "canary");
}

TEST_F(MoveTree, AcrossFileSystemsCopiesWhatIsSafeThenRemovesTheHome) {
    char pattern[] = "/dev/shm/caserun-move-XXXXXX";
    struct stat shm {
    }, here{};
    if (::stat("/dev/shm", &shm) != 0 || ::stat(base().c_str(), &here) != 0 ||
        shm.st_dev == here.st_dev || ::mkdtemp(pattern) == nullptr) {
        GTEST_SKIP() << "no second file system at /dev/shm";
    }
    const std::string other = pattern;
    const std::string home = make_home();
    const std::string target = join_path(other, "kept");
    EXPECT_TRUE(move_tree(home, target));
    EXPECT_FALSE(entry_exists(home));
    EXPECT_EQ(entry_names(target), (std::vector<std::string>{"a.txt", "sub"}));
    EXPECT_EQ(read_file(join_path(target, "a.txt")), "a");
    EXPECT_EQ(read_file(join_path(join_path(target, "sub"), "b.txt")), "b");
    EXPECT_EQ(read_file(canary_), "canary");
    remove_tree(other);
    EXPECT_FALSE(entry_exists(other));
}

}  // namespace
}  // namespace caserun
