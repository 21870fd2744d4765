// Scratch directories on either platform: where they are made and how they are named, what
// a collision and a run of collisions do, ownership, and what removal takes away.

#include <gtest/gtest.h>

#include <barrier>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/debug_text.h"
#include "scratch/file_ops.h"
#include "scratch/scratch_dir.h"
#include "scratch/scratch_name.h"
#include "selftest/scratch/scratch_test_helpers.h"

namespace caserun {
namespace {

using testing::entry_exists;
using testing::entry_names;
using testing::read_file;

// Checks the life of a scratch directory with platform-neutral calls: its place and name, the
// retry after a taken name, ownership through moves, and removal. The tests run under a private
// base from the fixture, and compare the returned path with what is on disk before and after the
// owner ends. Where a collision is needed, a scoped name source replaces the usual names and
// records the attempts asked for. The last test starts many threads together and keeps all their
// directories alive until they have been counted.
std::string last_component(const std::string& path) {
    const std::optional<std::string> parent = parent_path(path);
    std::string rest = path.substr(parent ? parent->size() : 0);
    // What remains after the parent is cut off may start with a separator: "/t/base/.tmpAb12Cd"
    // without "/t/base" is "/.tmpAb12Cd", and the search skips one character. Both kinds of slash
    // are accepted because the tests run on either platform.
    return rest.substr(rest.find_first_not_of("\\/"));
}

class ScratchDirTest : public testing::PrivateTempDirTest {};

TEST_F(ScratchDirTest, IsNamedTmpAndSixCharactersDirectlyUnderTheTemporaryDirectory) {
    const std::string reported = reported_base();
    for (int i = 0; i < 5; ++i) {
        Result<ScratchDir, PathError> dir = make_scratch_dir();
        ASSERT_TRUE(dir.ok()) << dir.error().debug_text();
        const std::string name = last_component(dir->path());
        // Four characters of ".tmp" and six more make ten.
        ASSERT_EQ(name.size(), 10u) << dir->path();
        EXPECT_EQ(name.substr(0, 4), ".tmp");
        // The search starts behind the prefix and looks for a character outside the alphabet, so
        // npos means that all six belong to it.
        EXPECT_EQ(name.find_first_not_of(scratch_name_alphabet, 4), std::string::npos) << name;
        // The path is compared with the reported base and its parent with base(), as the two may
        // be spelled differently: on Windows the reported one can end in a backslash.
        EXPECT_EQ(dir->path(), join_path(reported, name));
        EXPECT_EQ(parent_path(dir->path()), base());
        EXPECT_TRUE(is_directory(dir->path()));
        EXPECT_TRUE(entry_names(dir->path()).empty());
    }
}

// Under an engine that gives the test a folder of its own, the homes go there; an empty value
// counts as unset, and a relative one is taken from the current directory.
TEST_F(ScratchDirTest, AnEngineTestFolderTakesThePlaceOfTheTemporaryDirectory) {
    const std::string engine = outside("engine");
    ASSERT_TRUE(create_dir_tree(engine).ok());
    testing::ScopedEnv env;
    env.set("TEST_TMPDIR", engine);
    {
        Result<ScratchDir, PathError> dir = make_scratch_dir();
        ASSERT_TRUE(dir.ok()) << dir.error().debug_text();
        EXPECT_EQ(parent_path(dir->path()), engine);
        EXPECT_EQ(entry_names(engine), std::vector<std::string>{last_component(dir->path())});
        EXPECT_TRUE(entry_names(base()).empty());
    }
    // The owner ended with the block above, so the engine's folder must be empty again before the
    // variable is changed.
    EXPECT_TRUE(entry_names(engine).empty());
    env.set("TEST_TMPDIR", "");
    Result<ScratchDir, PathError> dir = make_scratch_dir();
    ASSERT_TRUE(dir.ok()) << dir.error().debug_text();
    EXPECT_EQ(parent_path(dir->path()), base());
}

TEST_F(ScratchDirTest, IsRemovedWhenItsOwnerEnds) {
    std::string path;
    {
        Result<ScratchDir, PathError> dir = make_scratch_dir();
        ASSERT_TRUE(dir.ok()) << dir.error().debug_text();
        path = dir->path();
        // A file inside makes sure that the removal has to empty the directory, since deleting
        // only the directory would fail.
        ASSERT_TRUE(write_file(join_path(path, "note.txt"), "x").ok());
    }
    EXPECT_FALSE(entry_exists(path));
    EXPECT_TRUE(entry_names(base()).empty());
}

TEST_F(ScratchDirTest, ACollisionLeavesTheExistingDirectoryAndGivesANewEmptyOne) {
    const std::string taken = join_path(base(), ".tmpTaken1");
    ASSERT_TRUE(create_dir_tree(taken).ok());
    ASSERT_TRUE(write_file(join_path(taken, "mine.txt"), "keep me").ok());
    std::vector<std::uint32_t> attempts;
    // Declared before the name source, whose callback refers to it, so it is destroyed after that
    // source.
    ScratchNameSequence fresh(99, nullptr);
    const ScopedScratchNameSource names([&](std::uint32_t attempt) {
        attempts.push_back(attempt);
        // Attempt 0 runs into the directory made above and attempt 1 gets a fresh name, hence the
        // recorded list 0, 1.
        return attempt == 0 ? std::string(".tmpTaken1") : fresh.name_for_attempt(attempt);
    });

    Result<ScratchDir, PathError> dir = make_scratch_dir();

    ASSERT_TRUE(dir.ok()) << dir.error().debug_text();
    EXPECT_EQ(attempts, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_NE(dir->path(), taken);
    EXPECT_EQ(parent_path(dir->path()), base());
    EXPECT_TRUE(entry_names(dir->path()).empty());
    EXPECT_EQ(entry_names(taken), std::vector<std::string>{"mine.txt"});
    EXPECT_EQ(read_file(join_path(taken, "mine.txt")), "keep me");
}

TEST_F(ScratchDirTest, EveryAttemptCollidingGivesTooManyTemporaryFilesAtTheBase) {
    ASSERT_TRUE(create_dir_tree(join_path(base(), ".tmpTaken1")).ok());
    std::uint32_t calls = 0;
    std::uint32_t last_attempt = 0;
    const ScopedScratchNameSource names([&](std::uint32_t attempt) {
        ++calls;
        last_attempt = attempt;
        return std::string(".tmpTaken1");
    });

    Result<ScratchDir, PathError> dir = make_scratch_dir();

    ASSERT_FALSE(dir.ok());
    // Attempts are numbered from 0, so 65536 calls end with number 65535. A change to the retry
    // limit has to change both values.
    EXPECT_EQ(calls, 65536u);
    EXPECT_EQ(last_attempt, 65535u);
    const std::string reported = reported_base();
    EXPECT_EQ(dir.error().kind(), ErrorKind::AlreadyExists);
    // No single candidate is to blame after so many, so the error names the base, unlike a
    // creation that fails for another reason.
    EXPECT_EQ(dir.error().path(), reported);
    EXPECT_EQ(dir.error().debug_text(),
              "Custom { kind: AlreadyExists, error: PathError { path: " + debug_string(reported) +
                  ", err: Custom { kind: AlreadyExists, error: \"too many temporary files exist\" "
                  "} } }");
    EXPECT_EQ(dir.error().display_text(),
              "too many temporary files exist at path " + debug_string(reported));
}

TEST_F(ScratchDirTest, MovingHandsOverTheDirectoryAndAssigningRemovesTheOldOne) {
    Result<ScratchDir, PathError> first = make_scratch_dir();
    Result<ScratchDir, PathError> second = make_scratch_dir();
    ASSERT_TRUE(first.ok() && second.ok());
    const std::string first_path = first->path();
    const std::string second_path = second->path();
    {
        ScratchDir owner(std::move(*first));
        // An empty path marks an owner that was moved from; it no longer names the directory,
        // which now ends with its new owner.
        EXPECT_EQ(first->path(), "");
        EXPECT_EQ(owner.path(), first_path);
        // Assignment has to remove the directory held so far before the new path replaces it, or
        // nothing would be left to remove the first one.
        owner = std::move(*second);
        EXPECT_FALSE(entry_exists(first_path));
        EXPECT_TRUE(is_directory(second_path));
        EXPECT_EQ(owner.path(), second_path);
        EXPECT_EQ(second->path(), "");
    }
    EXPECT_FALSE(entry_exists(second_path));
}

TEST_F(ScratchDirTest, RemovalTakesNestedDirectoriesAndReadOnlyFiles) {
    std::string path;
    {
        Result<ScratchDir, PathError> dir = make_scratch_dir();
        ASSERT_TRUE(dir.ok()) << dir.error().debug_text();
        path = dir->path();
        const std::string deep = join_path(join_path(join_path(path, "a"), "b"), "c");
        ASSERT_TRUE(create_dir_tree(deep).ok());
        ASSERT_TRUE(create_dir_tree(join_path(path, "empty")).ok());
        for (const std::string& file : {join_path(path, "top.txt"), join_path(deep, "deep.txt"),
                                        join_path(join_path(path, "a"), "ro.txt")}) {
            ASSERT_TRUE(write_file(file, "bytes").ok());
        }
        const std::string read_only = join_path(join_path(path, "a"), "ro.txt");
        // Windows refuses to delete a read-only file until the mark is lifted, while POSIX looks
        // at the permissions of the folder around it.
        std::filesystem::permissions(testing::fs_path(read_only),
                                     std::filesystem::perms::owner_read |
                                         std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
        // Confirms that the write permission is really gone; otherwise the removal below would
        // prove nothing about read-only files.
        ASSERT_EQ(std::filesystem::status(testing::fs_path(read_only)).permissions() &
                      std::filesystem::perms::owner_write,
                  std::filesystem::perms::none);
    }
    EXPECT_FALSE(entry_exists(path));
}

TEST_F(ScratchDirTest, RemovingWhatIsNotThereIsQuiet) {
    // remove_tree returns nothing, so for a missing path the test can only show that the call
    // comes back. The second half gives it a plain file as the root, which must be deleted like a
    // tree.
    remove_tree(join_path(base(), "never-made"));
    const std::string file = join_path(base(), "plain.txt");
    ASSERT_TRUE(write_file(file, "x").ok());
    remove_tree(file);
    EXPECT_FALSE(entry_exists(file));
}

// Many cases start at once: each call must end with a directory of its own.
TEST_F(ScratchDirTest, SixteenThreadsAtOnceGetDistinctDirectories) {
    constexpr int threads = 16;
    constexpr int per_thread = 40;
    // Both vectors get their full size before the threads start and a thread writes only to its
    // own index, so no lock is needed.
    std::vector<std::vector<ScratchDir>> made(threads);
    std::vector<std::string> failures(threads);
    std::barrier start(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            // The barrier lets the threads go only when all 16 have arrived, which makes their
            // calls overlap.
            start.arrive_and_wait();
            for (int i = 0; i < per_thread; ++i) {
                Result<ScratchDir, PathError> dir = make_scratch_dir();
                if (!dir.ok()) {
                    failures[t] = dir.error().debug_text();
                    return;
                }
                // The owners are kept and not dropped: a removed directory would free its name,
                // and a later duplicate could then go unnoticed.
                made[t].push_back(std::move(dir).value());
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();

    std::set<std::string> paths;
    for (int t = 0; t < threads; ++t) {
        EXPECT_EQ(failures[t], "") << "thread " << t;
        for (const ScratchDir& dir : made[t]) {
            paths.insert(dir.path());
            testing::expect_owner_only(dir.path());
        }
    }
    // 16 threads with 40 directories each give 640 paths, and the set would be smaller if two were
    // equal. The count of entries in the base then shows that no call left an extra directory
    // behind.
    EXPECT_EQ(paths.size(), static_cast<std::size_t>(threads * per_thread));
    EXPECT_EQ(entry_names(base()).size(), paths.size());
}

}  // namespace
}  // namespace caserun
