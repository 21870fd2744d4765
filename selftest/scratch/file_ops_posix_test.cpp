// POSIX paths and file operations: separators, exact error texts, modes kept.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "scratch/file_ops.h"
#include "selftest/scratch/scratch_test_helpers.h"

namespace caserun {
namespace {

// Checks the path functions on text alone and the file functions on real files. The parent cases
// pair a path with its expected parent and need nothing on disk. The FileOpsPosixTest cases work
// below the fixture's base(), compare whole error texts, and read permission bits back with stat.
struct ParentCase {
    const char* path;
    // No value means that the path has no parent, as for "/" and ""; an empty string is the parent
    // of a bare name such as "a".
    std::optional<std::string> parent;
};

// GoogleTest finds this by argument lookup and shows the path in place of the struct's raw bytes.
void PrintTo(const ParentCase& value, std::ostream* out) {
    *out << value.path;
}

class PosixParentPath : public ::testing::TestWithParam<ParentCase> {};

TEST_P(PosixParentPath, DropsTheLastComponent) {
    EXPECT_EQ(parent_path(GetParam().path), GetParam().parent) << GetParam().path;
}

// Runs of slashes count as one and trailing ones are dropped: "a//b//" loses its end, then "b",
// then the slashes before it, leaving "a". The root's own slash stays, so "/a" gives "/".
INSTANTIATE_TEST_SUITE_P(Paths, PosixParentPath,
                         ::testing::Values(ParentCase{"/a/b/c", "/a/b"}, ParentCase{"/a", "/"},
                                           ParentCase{"/", std::nullopt},
                                           ParentCase{"//", std::nullopt},
                                           ParentCase{"", std::nullopt}, ParentCase{"a", ""},
                                           ParentCase{"a/b", "a"}, ParentCase{"a//b//", "a"},
                                           ParentCase{"/a/b/", "/a"}));

TEST(PosixPathText, JoinsWithOneSlashAndKnowsAbsolutePaths) {
    EXPECT_EQ(join_path("/tmp", ".tmpAbc123"), "/tmp/.tmpAbc123");
    EXPECT_EQ(join_path("/tmp/", ".tmpAbc123"), "/tmp/.tmpAbc123");
    EXPECT_EQ(join_path("", "name"), "name");
    // A backslash is an ordinary character in a POSIX name, so it is neither changed nor taken as
    // a separator.
    EXPECT_EQ(join_path("a\\b", "c"), "a\\b/c");
    EXPECT_TRUE(is_absolute_path("/x"));
    EXPECT_FALSE(is_absolute_path("x/y"));
    EXPECT_FALSE(is_absolute_path(""));
    EXPECT_FALSE(is_absolute_path("C:\\x"));
}

class FileOpsPosixTest : public testing::PrivateTempDirTest {};

TEST_F(FileOpsPosixTest, ErrorsCarryTheSystemTextAndNoPath) {
    const std::string file = join_path(base(), "taken");
    ASSERT_TRUE(write_file(file, "").ok());
    PlatformResult<void> written = write_file(join_path(join_path(base(), "missing"), "f"), "x");
    PlatformResult<void> made = create_dir_tree(file);
    // Here the file stands where a parent directory is needed, which is a different error from a
    // file at the final name.
    PlatformResult<void> under_file = create_dir_tree(join_path(file, "sub"));
    ASSERT_FALSE(written.ok());
    ASSERT_FALSE(made.ok());
    ASSERT_FALSE(under_file.ok());
    EXPECT_EQ(written.error().debug_text(),
              "Os { code: 2, kind: NotFound, message: \"No such file or directory\" }");
    EXPECT_EQ(made.error().debug_text(),
              "Os { code: 17, kind: AlreadyExists, message: \"File exists\" }");
    EXPECT_EQ(under_file.error().debug_text(),
              "Os { code: 20, kind: NotADirectory, message: \"Not a directory\" }");
}

TEST_F(FileOpsPosixTest, RewritingAFileKeepsItsModeAndNewOnesFollowTheUmask) {
    const std::string kept = join_path(base(), "kept");
    ASSERT_TRUE(write_file(kept, "first").ok());
    // A file made anew under the common umask 022 would have 0644, so 0604 tells a kept mode from
    // a replaced file.
    ASSERT_EQ(::chmod(kept.c_str(), 0604), 0);
    ASSERT_TRUE(write_file(kept, "second").ok());
    // umask can only be read by setting it, so the old value is put back at once, before the new
    // file and directory are made.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    const std::string fresh = join_path(base(), "fresh");
    ASSERT_TRUE(write_file(fresh, "new").ok());
    const std::string directory = join_path(base(), "dir");
    ASSERT_TRUE(create_dir_tree(directory).ok());

    struct stat status {};
    ASSERT_EQ(::stat(kept.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0604u);
    ASSERT_EQ(::stat(fresh.c_str(), &status), 0);
    // Under umask 022 this is 0644, and 0755 for the directory below.
    EXPECT_EQ(status.st_mode & 07777, 0666u & ~mask);
    ASSERT_EQ(::stat(directory.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0777u & ~mask);
    EXPECT_EQ(testing::read_file(kept), "second");
}

}  // namespace
}  // namespace caserun
