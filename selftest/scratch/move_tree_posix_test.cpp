// Moving a failed case's home on POSIX: the move walks as the removal does and carries over
// whatever that walk reaches. On one file system files, links and FIFOs arrive as they are;
// across file systems regular files are copied and links made anew (none followed), and what
// cannot go (a FIFO there) is named with its reason. Directories the tool shut (mode 000) and
// trees deeper than a descriptor per level allows arrive too, and the home is gone after.

#include <grp.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scratch/file_ops.h"
#include "scratch/home_tree.h"
#include "selftest/scratch/scratch_test_helpers.h"
#include "selftest/support/run_in_child_posix.h"

namespace caserun {
namespace {

using testing::entry_exists;
using testing::entry_names;
using testing::read_file;

constexpr uid_t nobody = 65534;

std::string listing(const std::vector<NotKept>& not_kept) {
    std::string text;
    for (const NotKept& entry : not_kept)
        text += entry.path + ": " + entry.reason + (entry.unwritten ? " [unwritten]" : "") + "\n";
    return text;
}

// A tree `depth` directories deep below `root`, "d/d/.../d", with a file at the bottom.
std::string make_deep_tree(const std::string& root, int depth) {
    std::string path = root;
    for (int level = 0; level < depth; ++level) {
        path = join_path(path, "d");
        EXPECT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
    }
    EXPECT_TRUE(write_file(join_path(path, "bottom.txt"), "deep").ok());
    return path;
}

std::string deep_path(std::string root, int depth) {
    for (int level = 0; level < depth; ++level)
        root = join_path(root, "d");
    return join_path(root, "bottom.txt");
}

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

    // A folder on another file system than `base()`, or nothing.
    std::optional<std::string> other_file_system() {
        char pattern[] = "/dev/shm/caserun-move-XXXXXX";
        struct stat shm {
        }, here{};
        if (::stat("/dev/shm", &shm) != 0 || ::stat(base().c_str(), &here) != 0 ||
            shm.st_dev == here.st_dev || ::mkdtemp(pattern) == nullptr) {
            return std::nullopt;
        }
        other_ = pattern;
        return other_;
    }

    void TearDown() override {
        if (!other_.empty()) {
            remove_tree(other_);
            EXPECT_FALSE(entry_exists(other_));
        }
        testing::PrivateTempDirTest::TearDown();
    }

    std::string canary_;
    std::string other_;
};

TEST_F(MoveTree, OnOneFileSystemCarriesFilesLinksAndFifosAsTheyAre) {
    const std::string home = make_home();
    const std::string target = outside("kept");
    const MovedTree moved = move_tree(home, target);
    EXPECT_TRUE(moved.arrived);
    EXPECT_EQ(listing(moved.not_kept), "");
    EXPECT_FALSE(entry_exists(home));
    EXPECT_EQ(entry_names(target), (std::vector<std::string>{"a.txt", "out", "pipe", "sub"}));
    struct stat status {};
    ASSERT_EQ(::lstat(join_path(target, "out").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    ASSERT_EQ(::lstat(join_path(target, "pipe").c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(read_file(join_path(join_path(target, "sub"), "b.txt")), "b");
    ASSERT_EQ(::lstat(join_path(target, "sub").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_EQ(read_file(canary_), "canary");
}

TEST_F(MoveTree, AcrossFileSystemsCopiesFilesAndLinksAndNamesWhatStays) {
    const std::optional<std::string> other = other_file_system();
    if (!other)
        GTEST_SKIP() << "no second file system at /dev/shm (mount a tmpfs there, as most Linux "
                        "systems do)";
    const std::string home = make_home();
    const std::string target = join_path(*other, "kept");
    const MovedTree moved = move_tree(home, target);
    EXPECT_TRUE(moved.arrived);
    EXPECT_EQ(listing(moved.not_kept), "pipe: a FIFO on another file system, left out\n");
    EXPECT_FALSE(entry_exists(home));
    EXPECT_EQ(entry_names(target), (std::vector<std::string>{"a.txt", "out", "sub"}));
    EXPECT_EQ(read_file(join_path(target, "a.txt")), "a");
    EXPECT_EQ(read_file(join_path(join_path(target, "sub"), "b.txt")), "b");
    char text[256] = {};
    ASSERT_GT(::readlink(join_path(target, "out").c_str(), text, sizeof text - 1), 0);
    EXPECT_EQ(std::string(text), canary_);
    EXPECT_EQ(read_file(canary_), "canary");
}

// Deeper than any fixed count of held descriptors: every level arrives, on one file system
// and across two.
TEST_F(MoveTree, KeepsATreeTwoHundredLevelsDeep) {
    constexpr int depth = 200;
    std::vector<std::string> targets{outside("kept")};
    if (const std::optional<std::string> other = other_file_system())
        targets.push_back(join_path(*other, "kept"));
    for (const std::string& target : targets) {
        const std::string home = join_path(base(), "home");
        ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
        make_deep_tree(home, depth);
        const MovedTree moved = move_tree(home, target);
        EXPECT_TRUE(moved.arrived) << target;
        EXPECT_EQ(listing(moved.not_kept), "") << target;
        EXPECT_FALSE(entry_exists(home)) << target;
        EXPECT_EQ(read_file(deep_path(target, depth)), "deep") << target;
        remove_tree(target);
        EXPECT_FALSE(entry_exists(target)) << target;
    }
}

// A user other than root, for whom modes bind: the directory and the file the tool shut are
// opened up (they are the user's own) and arrive with what they hold.
TEST_F(MoveTree, KeepsWhatTheToolShutToItsOwner) {
    const bool root = ::geteuid() == 0;
    ASSERT_EQ(::chmod(parent_path(base())->c_str(), 0755), 0);
    ASSERT_EQ(::chmod(base().c_str(), 0777), 0);
    const std::string report = testing::run_in_child([&]() -> std::string {
        if (root && (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
                     ::setresuid(nobody, nobody, nobody) != 0)) {
            return "cannot become nobody";
        }
        const std::string home = join_path(base(), "home");
        const std::string shut = join_path(home, "shut");
        const std::string target = join_path(base(), "kept");
        if (::mkdir(home.c_str(), 0700) != 0 || ::mkdir(shut.c_str(), 0700) != 0 ||
            !write_file(join_path(shut, "entry"), "x").ok() ||
            !write_file(join_path(home, "secret"), "s").ok() ||
            ::chmod(join_path(home, "secret").c_str(), 0) != 0 || ::chmod(shut.c_str(), 0) != 0) {
            return "cannot fill the home";
        }
        const MovedTree moved = move_tree(home, target);
        std::string found = listing(moved.not_kept);
        if (!moved.arrived)
            found += "did not arrive\n";
        if (entry_exists(home))
            found += "the home is still there\n";
        found += "shut/entry=" +
                 read_file(join_path(join_path(target, "shut"), "entry")).value_or("(missing)") +
                 "\n";
        if (::chmod(join_path(target, "secret").c_str(), 0600) != 0)
            found += "no secret\n";
        found += "secret=" + read_file(join_path(target, "secret")).value_or("(missing)") + "\n";
        remove_tree(target);
        return found;
    });
    EXPECT_EQ(report, "shut/entry=x\nsecret=s\n");
    EXPECT_EQ(entry_names(base()), std::vector<std::string>{});
}

// A target on a file system too small for the home: what does not fit is named, the rest
// arrives, and the home is gone all the same.
TEST_F(MoveTree, NamesWhatAFullFileSystemCouldNotTake) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting needs root";
    const std::string home = join_path(base(), "home");
    const std::string small = outside("small");
    ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(small.c_str(), 0700), 0);
    ASSERT_TRUE(write_file(join_path(home, "big"), std::string(256 * 1024, 'b')).ok());
    const std::string report = testing::run_in_child([&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0)
            return "skip: no mount namespace may be made here";
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0) {
            return "skip: no tmpfs may be mounted here";
        }
        const MovedTree moved = move_tree(home, join_path(small, "kept"));
        std::string found = listing(moved.not_kept);
        if (!moved.arrived)
            found += "did not arrive\n";
        if (entry_exists(home))
            found += "the home is still there\n";
        found += "kept: ";
        for (const std::string& name : entry_names(join_path(small, "kept")))
            found += name + " ";
        return found;
    });
    if (report.starts_with("skip: "))
        GTEST_SKIP() << report.substr(6);
    EXPECT_EQ(report,
              "big: cannot be written: No space left on device (os error 28) [unwritten]\nkept: ");
    EXPECT_FALSE(entry_exists(home));
}

}  // namespace
}  // namespace caserun
