// Windows paths and file operations: prefixes and separators, exact error texts, attributes
// kept, and a root that cannot be made.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "base/debug_text.h"
#include "base/platform_error.h"
#include "base/utf16.h"
#include "base/win32_headers.h"
#include "scratch/file_ops.h"
#include "selftest/scratch/scratch_test_helpers.h"

namespace caserun {
namespace {

// Checks Windows path rules on text alone, then the file operations on real files and drives. The
// path cases cover drive, share and verbatim prefixes, which must survive when a last component is
// dropped. The FileOpsWin32Test cases compare complete error texts, building the expected system
// message through os_debug_text, and read attributes back after a rewrite.
struct ParentCase {
    const char* path;
    std::optional<std::string> parent;
};

void PrintTo(const ParentCase& value, std::ostream* out) {
    *out << value.path;
}

class Win32ParentPath : public ::testing::TestWithParam<ParentCase> {};

TEST_P(Win32ParentPath, DropsTheLastComponent) {
    EXPECT_EQ(parent_path(GetParam().path), GetParam().parent) << GetParam().path;
}

// A prefix with its root is never split: "C:\a" gives "C:\", and a share keeps its closing
// backslash, while either alone has no parent. "C:a" has a drive but no root, so its parent is
// "C:". Forward slashes separate too and stay as written.
INSTANTIATE_TEST_SUITE_P(
    Paths, Win32ParentPath,
    ::testing::Values(ParentCase{"C:\\a\\b", "C:\\a"}, ParentCase{"C:\\a", "C:\\"},
                      ParentCase{"C:\\", std::nullopt}, ParentCase{"C:", std::nullopt},
                      ParentCase{"C:a", "C:"}, ParentCase{"C:/a/b/", "C:/a"}, ParentCase{"a", ""},
                      ParentCase{"a\\b", "a"}, ParentCase{"", std::nullopt},
                      ParentCase{"\\\\server\\share\\x", "\\\\server\\share\\"},
                      ParentCase{"\\\\server\\share\\", std::nullopt},
                      ParentCase{"\\\\?\\C:\\x\\y", "\\\\?\\C:\\x"},
                      ParentCase{"\\\\?\\C:\\", std::nullopt},
                      ParentCase{"\\\\?\\UNC\\server\\share\\x", "\\\\?\\UNC\\server\\share\\"},
                      ParentCase{"\\a", "\\"}));

TEST(Win32PathText, JoinsWithOneBackslashAndKnowsAbsolutePaths) {
    EXPECT_EQ(join_path("C:\\Temp\\", ".tmpAbc123"), "C:\\Temp\\.tmpAbc123");
    EXPECT_EQ(join_path("C:\\Temp", ".tmpAbc123"), "C:\\Temp\\.tmpAbc123");
    // A closing slash of either kind is enough, so no backslash is added after it.
    EXPECT_EQ(join_path("C:/Temp/", "x"), "C:/Temp/x");
    EXPECT_EQ(join_path("", "x"), "x");
    for (const char* absolute :
         {"C:\\x", "c:/x", "\\\\server\\share", "\\\\?\\C:\\x", "\\\\.\\pipe\\p"}) {
        EXPECT_TRUE(is_absolute_path(absolute)) << absolute;
    }
    // A path needs both a prefix and a root to be absolute: "C:x" depends on the current directory
    // of drive C, and "\x" on the current drive.
    for (const char* relative : {"x", "C:x", "C:", "\\x", "/x", ""}) {
        EXPECT_FALSE(is_absolute_path(relative)) << relative;
    }
}

// The system's message depends on the Windows language, so it is fetched for the code and quoted;
// only the code and the kind are spelled out by the tests.
std::string os_debug_text(std::int32_t code, const char* kind) {
    return "Os { code: " + std::to_string(code) + ", kind: " + kind +
           ", message: " + debug_string(os_error_text(code)) + " }";
}

class FileOpsWin32Test : public testing::PrivateTempDirTest {};

TEST_F(FileOpsWin32Test, ErrorsCarryTheSystemTextAndNoPath) {
    const std::string file = join_path(base(), "taken");
    ASSERT_TRUE(write_file(file, "").ok());
    PlatformResult<void> written = write_file(join_path(join_path(base(), "missing"), "f"), "x");
    PlatformResult<void> made = create_dir_tree(file);
    ASSERT_FALSE(written.ok());
    ASSERT_FALSE(made.ok());
    // Windows reports 3, path not found, when a directory on the way is missing; 2 would mean the
    // file itself.
    EXPECT_EQ(written.error().debug_text(), os_debug_text(3, "NotFound"));
    EXPECT_EQ(made.error().debug_text(), os_debug_text(183, "AlreadyExists"));
}

TEST_F(FileOpsWin32Test, ATreeOnAMissingDriveFailsAsAWhole) {
    const DWORD drives = GetLogicalDrives();
    char letter = 0;
    for (char candidate = 'Q'; candidate <= 'Y' && letter == 0; ++candidate) {
        // Bit 0 stands for drive A, so Q is bit 16; a clear bit means that the letter is free, and
        // the first such letter ends the loop.
        if ((drives & (1u << (candidate - 'A'))) == 0)
            letter = candidate;
    }
    if (letter == 0)
        GTEST_SKIP() << "no free drive letter from Q to Y";
    // Not even the root exists, so there is no directory to start from. The error has a fixed text
    // and no system code.
    PlatformResult<void> made = create_dir_tree(std::string(1, letter) + ":\\one\\two");
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error().debug_text(),
              "Error { kind: Uncategorized, message: \"failed to create whole tree\" }");
}

TEST_F(FileOpsWin32Test, RewritingAFileKeepsItsAttributes) {
    const std::string file = join_path(base(), "hidden.txt");
    ASSERT_TRUE(write_file(file, "first and longer").ok());
    // Hidden is a telling choice: CreateFileW with CREATE_ALWAYS is denied on a hidden file unless
    // the call names that attribute too.
    ASSERT_TRUE(SetFileAttributesW(utf8_to_wide(file).c_str(),
                                   FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    ASSERT_TRUE(write_file(file, "second").ok());
    // The archive bit is masked out because writing may set it. The read-only bit stays in the
    // mask to show that it was not added.
    EXPECT_EQ(GetFileAttributesW(utf8_to_wide(file).c_str()) &
                  (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY),
              DWORD{FILE_ATTRIBUTE_HIDDEN});
    EXPECT_EQ(testing::read_file(file), "second");
}

}  // namespace
}  // namespace caserun
