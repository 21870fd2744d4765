// The folders above a report file on POSIX: made owner-only whatever the umask, an existing
// folder left as it is, and nothing made through a file or beyond a folder that refuses.

#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/missing_folders.h"
#include "selftest/support/run_in_child_posix.h"

namespace caserun {
namespace {

namespace fs = std::filesystem;

class MissingFolders : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "missing-folders-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override {
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(root_);
    }
    static mode_t mode_of(const fs::path& path) {
        struct stat status {};
        return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
    }
    fs::path root_;
};

TEST_F(MissingFolders, AreMadeOwnerOnlyAndAnExistingOneStaysAsItIs) {
    fs::create_directory(root_ / "shared");
    ::chmod((root_ / "shared").c_str(), 0755);
    const mode_t saved = ::umask(0);
    make_missing_folders((root_ / "shared" / "results" / "deep" / "out.xml").string());
    ::umask(saved);
    EXPECT_EQ(mode_of(root_ / "shared"), 0755u);
    EXPECT_EQ(mode_of(root_ / "shared" / "results"), 0700u);
    EXPECT_EQ(mode_of(root_ / "shared" / "results" / "deep"), 0700u);
    EXPECT_FALSE(fs::exists(root_ / "shared" / "results" / "deep" / "out.xml"));
}

TEST_F(MissingFolders, NothingIsMadeThroughAFile) {
    std::ofstream(root_ / "file") << "x";
    make_missing_folders((root_ / "file" / "results" / "out.xml").string());
    EXPECT_TRUE(fs::is_regular_file(root_ / "file"));
    EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 1);
}

// Root is refused nothing, so as root the folders go to the user nobody, who then makes them in
// a child process; a folder beside the closed one shows that the user reaches them at all.
TEST_F(MissingFolders, NothingIsMadeInAFolderThatRefuses) {
    constexpr uid_t nobody = 65534;
    const fs::path closed = root_ / "closed";
    const fs::path open = root_ / "open";
    fs::create_directory(closed);
    fs::create_directory(open);
    ASSERT_EQ(::chmod(closed.c_str(), 0500), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        for (const fs::path& folder : {root_, closed, open})
            ASSERT_EQ(::chown(folder.c_str(), nobody, nobody), 0) << folder;
    }
    const std::string report = testing::run_in_child([&]() -> std::string {
        if (root && (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
                     ::setresuid(nobody, nobody, nobody) != 0)) {
            return "dropping to the user nobody failed";
        }
        if (::access(open.c_str(), W_OK | X_OK) != 0) {
            return "skip: the user nobody cannot reach " + root_.string() +
                   " (a temporary directory below a folder closed to others): point TMPDIR at "
                   "one open to all, such as /tmp";
        }
        make_missing_folders((open / "results" / "out.xml").string());
        if (!fs::is_directory(open / "results"))
            return "nothing was made in the open folder either";
        make_missing_folders((closed / "results" / "out.xml").string());
        return fs::exists(closed / "results") ? "made " + (closed / "results").string() : "";
    });
    if (report.starts_with("skip: "))
        GTEST_SKIP() << report.substr(6);
    EXPECT_EQ(report, "");
    EXPECT_FALSE(fs::exists(closed / "results"));
}

}  // namespace
}  // namespace caserun
