// The output file and the operations around it: truncating and exclusive creation, renaming
// onto a name, removing.

#include "base/output_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace caserun {
namespace {

// A directory of its own per test, removed afterwards.
class OutputFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name and the clock's tick count together keep tests and repeated runs out of
        // each other's directories.
        dir_ = std::filesystem::temp_directory_path() /
               ("caserun-output-" + std::string(info->name()) + "-" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        // The error-code overload does not throw, so a directory that cannot be removed does not
        // fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::string path(const char* name) const { return (dir_ / name).string(); }

    static std::string contents(const std::string& file) {
        // Binary mode on both sides keeps Windows from translating line ends, so contents compare
        // byte for byte.
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void put(const std::string& file, const std::string& text) {
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before the caller goes on.
        std::ofstream(file, std::ios::binary) << text;
    }

    std::filesystem::path dir_;
};

TEST_F(OutputFileTest, CreateTruncatesAndWritesEveryByte) {
    // Longer than the six bytes written below, so a file that was not truncated would show a
    // leftover tail.
    put(path("log"), "an earlier run's longer text");
    PlatformResult<OutputFile> file = OutputFile::create(path("log"));
    ASSERT_TRUE(file) << file.error().debug_text();
    // The explicit length keeps the bytes after the NUL: a, NUL, b, CR, LF and c make 6.
    const std::string bytes("a\0b\r\nc", 6);
    ASSERT_TRUE(file->write(bytes));
    ASSERT_TRUE(file->close());
    EXPECT_TRUE(file->close()) << "a second close does nothing";
    EXPECT_EQ(contents(path("log")), bytes);
}

TEST_F(OutputFileTest, ExclusiveCreationRefusesAnExistingName) {
    put(path("taken"), "kept");
    PlatformResult<OutputFile> refused = OutputFile::create_exclusive(path("taken"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::AlreadyExists);
    // The refusal must also leave the existing file's contents untouched.
    EXPECT_EQ(contents(path("taken")), "kept");

    PlatformResult<OutputFile> fresh = OutputFile::create_exclusive(path("fresh"));
    ASSERT_TRUE(fresh) << fresh.error().debug_text();
    ASSERT_TRUE(fresh->write("new"));
    // Moved, the file stays open once and closes once, when its last owner ends.
    OutputFile moved = std::move(fresh).value();
    // Writing goes on at the position the moved-from object had reached, so "new" and " text" join
    // up.
    ASSERT_TRUE(moved.write(" text"));
    ASSERT_TRUE(moved.close());
    EXPECT_EQ(contents(path("fresh")), "new text");
}

TEST_F(OutputFileTest, RenameOntoReplacesTheTarget) {
    put(path("from"), "complete");
    put(path("to"), "stale");
    ASSERT_TRUE(rename_onto(path("from"), path("to")));
    EXPECT_FALSE(std::filesystem::exists(path("from")));
    EXPECT_EQ(contents(path("to")), "complete");
    // A missing source is an error, even though the target exists.
    EXPECT_FALSE(rename_onto(path("missing"), path("to")));
}

TEST_F(OutputFileTest, RemoveTakesAFileAndAcceptsAMissingOne) {
    put(path("gone"), "x");
    ASSERT_TRUE(remove_file(path("gone")));
    EXPECT_FALSE(std::filesystem::exists(path("gone")));
    EXPECT_TRUE(remove_file(path("gone")));
    // With the parent directory missing too, either success or NotFound is accepted, but no other
    // error.
    const PlatformResult<void> in_missing_dir = remove_file(path("no-dir/file"));
    EXPECT_TRUE(in_missing_dir || in_missing_dir.error().kind() == ErrorKind::NotFound);
}

}  // namespace
}  // namespace caserun
