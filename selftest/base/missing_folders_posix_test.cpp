// The folders above a report file on POSIX: made owner-only whatever the umask, an existing
// folder left as it is, and nothing made through a file or beyond a folder that refuses.

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/missing_folders.h"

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

TEST_F(MissingFolders, NothingIsMadeInAFolderThatRefuses) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root is refused nothing";
    fs::create_directory(root_ / "closed");
    ::chmod((root_ / "closed").c_str(), 0500);
    make_missing_folders((root_ / "closed" / "results" / "out.xml").string());
    EXPECT_FALSE(fs::exists(root_ / "closed" / "results"));
}

}  // namespace
}  // namespace caserun
