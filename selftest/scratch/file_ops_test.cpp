// create_dir_tree, write_file and the write loop beneath it, on either platform.

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "base/write_all.h"
#include "scratch/file_ops.h"
#include "selftest/scratch/scratch_test_helpers.h"

namespace caserun {
namespace {

using testing::entry_names;
using testing::read_file;

class FileOpsTest : public testing::PrivateTempDirTest {};

TEST_F(FileOpsTest, CreateDirTreeAcceptsAnExistingDirectoryAndAnEmptyPath) {
    EXPECT_TRUE(create_dir_tree(base()).ok());
    // The empty path is what parent_path gives for a bare name, and it counts as a directory that
    // is already there.
    EXPECT_TRUE(create_dir_tree("").ok());
    EXPECT_TRUE(entry_names(base()).empty());
}

TEST_F(FileOpsTest, CreateDirTreeMakesThreeMissingLevels) {
    const std::string first = join_path(base(), "one");
    const std::string third = join_path(join_path(first, "two"), "three");
    ASSERT_TRUE(create_dir_tree(third).ok());
    EXPECT_TRUE(is_directory(third));
    EXPECT_EQ(entry_names(base()), std::vector<std::string>{"one"});
    EXPECT_EQ(entry_names(first), std::vector<std::string>{"two"});
    EXPECT_TRUE(entry_names(third).empty());
}

TEST_F(FileOpsTest, CreateDirTreeWithAFileInTheWayFailsWithAlreadyExists) {
    const std::string file = join_path(base(), "taken");
    ASSERT_TRUE(write_file(file, "file").ok());
    PlatformResult<void> made = create_dir_tree(file);
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error().kind(), ErrorKind::AlreadyExists);
    // A system code is present, so the error comes from the operating system and is not one with a
    // fixed text.
    EXPECT_TRUE(made.error().os_code().has_value());
    EXPECT_EQ(read_file(file), "file");
}

TEST_F(FileOpsTest, WriteFileOverALongerFileLeavesExactlyTheNewBytes) {
    const std::string file = join_path(base(), "f.txt");
    ASSERT_TRUE(write_file(file, "a much longer first content\n").ok());
    // Without truncation the 5 new bytes would leave 23 of the old 28 behind them.
    ASSERT_TRUE(write_file(file, "short").ok());
    EXPECT_EQ(read_file(file), "short");
}

TEST_F(FileOpsTest, WriteFileWithNoBytesLeavesAnEmptyFile) {
    const std::string fresh = join_path(base(), "fresh.txt");
    const std::string emptied = join_path(base(), "emptied.txt");
    ASSERT_TRUE(write_file(emptied, "something").ok());
    ASSERT_TRUE(write_file(fresh, "").ok());
    ASSERT_TRUE(write_file(emptied, "").ok());
    EXPECT_EQ(read_file(fresh), "");
    EXPECT_EQ(read_file(emptied), "");
}

// No text mode anywhere: line ends, NUL and bytes above 127 arrive as they are.
TEST_F(FileOpsTest, WriteFileStoresEveryByteUnchanged) {
    // The length must be given: without it the string would end at the NUL, after 6 of the 11
    // bytes. The last byte, 0x1a, is one that text mode on Windows can take for the end of a file.
    const std::string bytes("a\r\nb\nc\0d\xff\x80\x1a", 11);
    const std::string file = join_path(base(), "bytes.bin");
    ASSERT_TRUE(write_file(file, bytes).ok());
    EXPECT_EQ(read_file(file), bytes);
    const std::string large(1 << 20, 'x');
    ASSERT_TRUE(write_file(file, large).ok());
    EXPECT_EQ(read_file(file), large);
}

TEST_F(FileOpsTest, WriteFileIntoAMissingDirectoryFailsWithNotFoundAndNoParentIsMade) {
    const std::string missing = join_path(base(), "missing");
    PlatformResult<void> written = write_file(join_path(missing, "f.txt"), "x");
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().kind(), ErrorKind::NotFound);
    // The error text must not carry the path, whose last directory is called "missing".
    EXPECT_EQ(written.error().debug_text().find("missing"), std::string::npos)
        << written.error().debug_text();
    EXPECT_TRUE(entry_names(base()).empty());
}

// A scripted write call: each step takes some bytes or fails.
struct Step {
    // An upper limit for one call; it has no effect when failure is set.
    std::size_t take;
    std::optional<ErrorKind> failure;
};

struct WriteLoopCase {
    const char* label;
    std::vector<Step> steps;
    // On a failure this is the part taken before it, since bytes already handed over are not
    // withdrawn.
    std::string written;  // what reached the "file"
    std::string result;   // "ok" or the error's debug text
};

void PrintTo(const WriteLoopCase& value, std::ostream* out) {
    *out << value.label;
}

class WriteLoopTest : public ::testing::TestWithParam<WriteLoopCase> {};

TEST_P(WriteLoopTest, HandsOverTheWholeBuffer) {
    const std::vector<Step>& steps = GetParam().steps;
    std::size_t next = 0;
    std::string sink;
    PlatformResult<void> result =
        write_whole_buffer("abcdefgh", [&](std::string_view rest) -> PlatformResult<std::size_t> {
            // A call beyond the script gets an error instead of a read past the vector's end. The
            // error then shows in the result, so a loop that calls too often fails the test.
            if (next == steps.size())
                return err(PlatformError::fixed(ErrorKind::Other, "script ended"));
            const Step step = steps[next++];
            if (step.failure)
                return err(PlatformError::fixed(*step.failure, "scripted"));
            // The count returned must match what the sink received, so a step larger than the rest
            // is cut down to it.
            const std::size_t taken = std::min(step.take, rest.size());
            sink.append(rest.substr(0, taken));
            return taken;
        });
    EXPECT_EQ(sink, GetParam().written);
    EXPECT_EQ(result.ok() ? std::string("ok") : result.error().debug_text(), GetParam().result);
    // Catches a loop that stops early, for example one that gives up at an interruption.
    EXPECT_EQ(next, steps.size()) << "calls left unmade";
}

// In "in_pieces" the loop offers "abcdefgh", "defgh" and "efgh", and 3 + 1 + 4 bytes make the 8.
// An interruption takes nothing, so the same rest "cdefgh" is offered again until 6 bytes go
// through. A call that takes zero bytes ends the loop with WriteZero, as repeating it might never
// finish; other failures come back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Scripts, WriteLoopTest,
    ::testing::Values(
        WriteLoopCase{"at_once", {{8, {}}}, "abcdefgh", "ok"},
        WriteLoopCase{"in_pieces", {{3, {}}, {1, {}}, {4, {}}}, "abcdefgh", "ok"},
        WriteLoopCase{"interrupted_then_retried",
                      {{2, {}}, {0, ErrorKind::Interrupted}, {0, ErrorKind::Interrupted}, {6, {}}},
                      "abcdefgh",
                      "ok"},
        WriteLoopCase{"zero_bytes_taken",
                      {{5, {}}, {0, {}}},
                      "abcde",
                      "Error { kind: WriteZero, message: \"failed to write whole buffer\" }"},
        WriteLoopCase{"other_failure_returned",
                      {{4, {}}, {0, ErrorKind::StorageFull}},
                      "abcd",
                      "Error { kind: StorageFull, message: \"scripted\" }"}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// The scripted call would report zero bytes taken, which is an error for a buffer with content. An
// empty buffer must therefore succeed before the first call.
TEST(WriteLoop, NothingToWriteMakesNoCall) {
    int calls = 0;
    PlatformResult<void> result =
        write_whole_buffer("", [&](std::string_view) -> PlatformResult<std::size_t> {
            ++calls;
            return std::size_t{0};
        });
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace caserun
