// Scratch directories on POSIX: TMPDIR, errors of the candidate path, removal that never
// follows a symbolic link, deep trees, and entries swapped for links while removal runs.

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/debug_text.h"
#include "base/native_thread.h"
#include "scratch/file_ops.h"
#include "scratch/home_tree.h"
#include "scratch/scratch_dir.h"
#include "scratch/scratch_name.h"
#include "selftest/scratch/scratch_test_helpers.h"

namespace caserun {

// Exercises scratch directories on a real POSIX file system: where the environment puts them,
// which path and code an error carries, and what removal takes or leaves. Most tests make a
// directory under the fixture's private base, note its path, let the owner end and then look at
// what is left on disk. Cases that depend on file modes run their body in a forked child without
// root's rights, which sends its findings back as text through a pipe. The link cases share a
// canary folder outside the tree, whose contents must be the same after removal.
void testing::expect_owner_only(const std::string& path) {
    struct stat status {};
    // With lstat a symbolic link to a directory fails the S_ISDIR check instead of passing for its
    // target.
    ASSERT_EQ(::lstat(path.c_str(), &status), 0) << path;
    EXPECT_TRUE(S_ISDIR(status.st_mode)) << path;
    // The mask keeps the set-id and sticky bits along with the nine permission bits, so a mode
    // such as 01700 fails too.
    EXPECT_EQ(status.st_mode & 07777, 0700u) << path;
}

namespace {

using testing::entry_exists;
using testing::entry_names;
using testing::read_file;

// Serves as both the user and the group id, in the child that drops root and for entries handed to
// that user.
constexpr uid_t nobody = 65534;

// Returns an empty string when the directory cannot be read, for instance because it was removed
// or its path does not fit the buffer.
std::string current_directory() {
    std::string buffer(4096, '\0');
    if (::getcwd(buffer.data(), buffer.size()) == nullptr)
        return {};
    // Going through c_str() ends the string at the terminator; returning the buffer itself would
    // give 4096 characters padded with NULs.
    return buffer.c_str();
}

// Runs `body` in a child process that file modes bind (root is dropped to the user nobody)
// and returns what `body` returned, or nothing when the child could not run it.
std::optional<std::string> run_unprivileged(const std::function<std::string()>& body) {
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == -1) {
        ::close(pipe_ends[0]);
        ::close(pipe_ends[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(pipe_ends[0]);
        // The groups go before the user id, because a process that has given up root may no longer
        // change them. A run that did not start as root skips all this, since file modes already
        // bind it.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
             ::setresuid(nobody, nobody, nobody) != 0)) {
            ::_exit(3);
        }
        // The body works on the child's copy of memory: only the returned text and changes on disk
        // reach the parent, and a test expectation recorded here would be lost. Leaving through
        // _exit keeps the child from destroying owners and fixtures copied from the parent.
        const std::string report = body();
        const char* at = report.data();
        std::size_t left = report.size();
        // A pipe may take fewer bytes than offered, so the loop goes on from where the last write
        // stopped.
        while (left > 0) {
            const ssize_t written = ::write(pipe_ends[1], at, left);
            if (written <= 0)
                ::_exit(4);
            at += written;
            left -= static_cast<std::size_t>(written);
        }
        ::_exit(0);
    }
    ::close(pipe_ends[1]);
    std::string report;
    char buffer[4096];
    // The parent has closed its own write end by now; while that stayed open, read would never
    // report the end and this loop would not finish.
    for (;;) {
        const ssize_t got = ::read(pipe_ends[0], buffer, sizeof buffer);
        if (got > 0) {
            report.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(pipe_ends[0]);
    // The child is waited for only after the pipe is drained. In the other order a report larger
    // than the pipe's capacity would block the child in write and the parent in waitpid.
    int status = 0;
    while (::waitpid(child, &status, 0) == -1 && errno == EINTR) {
    }
    // A failed drop of root (3), a failed write (4) and death by a signal all come out as no
    // report, so callers check for that before comparing text.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return report;
}

// Every scratch name of the calling thread is `name` while this lives.
ScopedScratchNameSource fixed_name(std::string name) {
    // The name is captured by value because the source outlives this function's parameter. The
    // attempt number is ignored, so a retry would get the same name again.
    return ScopedScratchNameSource([name](std::uint32_t) { return name; });
}

class ScratchDirPosixTest : public testing::PrivateTempDirTest {
  protected:
    // The working directory belongs to the whole process, so a change left in place would reach
    // the tests that run later.
    void TearDown() override {
        if (!saved_cwd_.empty()) {
            ASSERT_EQ(::chdir(saved_cwd_.c_str()), 0);
        }
    }
    void change_directory(const std::string& path) {
        // Only the first change saves the directory, so a second call in one test cannot overwrite
        // the place to return to.
        if (saved_cwd_.empty())
            saved_cwd_ = current_directory();
        ASSERT_EQ(::chdir(path.c_str()), 0) << path;
    }
    // A folder outside the scratch directories with a file and a subfolder in it.
    std::string make_canary() {
        // The checks here are EXPECT and not ASSERT because a fatal assertion returns without a
        // value, which a function returning a string cannot do.
        const std::string canary = outside("canary");
        EXPECT_TRUE(create_dir_tree(join_path(canary, "sub")).ok());
        EXPECT_TRUE(write_file(join_path(canary, "keep.txt"), "canary").ok());
        EXPECT_TRUE(write_file(join_path(join_path(canary, "sub"), "deep.txt"), "deep").ok());
        return canary;
    }
    void expect_canary_untouched(const std::string& canary) {
        // The whole listing is compared, so an entry added to the canary fails the test as well as
        // one that is missing.
        EXPECT_EQ(entry_names(canary), (std::vector<std::string>{"keep.txt", "sub"}));
        EXPECT_EQ(read_file(join_path(canary, "keep.txt")), "canary");
        EXPECT_EQ(read_file(join_path(join_path(canary, "sub"), "deep.txt")), "deep");
    }

  private:
    // Empty means that the test has not changed directory, and TearDown then does nothing.
    std::string saved_cwd_;
};

struct TempDirCase {
    const char* label;
    std::optional<std::string> tmpdir;  // nothing: unset
    std::string expected;               // "<cwd>" stands for the current directory
};

// GoogleTest finds this overload by the argument's type and prints the label in its messages
// instead of the raw bytes of the struct.
void PrintTo(const TempDirCase& value, std::ostream* out) {
    *out << value.label;
}

class ScratchDirTempDirTest : public ScratchDirPosixTest,
                              public ::testing::WithParamInterface<TempDirCase> {};

TEST_P(ScratchDirTempDirTest, ComesFromTmpdir) {
    change_directory(base());
    testing::ScopedEnv env;
    if (GetParam().tmpdir) {
        env.set("TMPDIR", *GetParam().tmpdir);
    } else {
        env.unset("TMPDIR");
    }
    // For the relative case "<cwd>/rel/tmp" loses its first 5 characters, the length of "<cwd>",
    // and becomes the current directory followed by "/rel/tmp". The marker is needed because the
    // private base is known only at run time.
    std::string expected = GetParam().expected;
    if (expected.starts_with("<cwd>"))
        expected = current_directory() + expected.substr(5);
    EXPECT_EQ(reported_base(), expected);
}

// Unset and empty both give /tmp. The dot case pins down that a relative value is appended as it
// stands: the result ends in "/." and is not tidied.
INSTANTIATE_TEST_SUITE_P(Values, ScratchDirTempDirTest,
                         ::testing::Values(TempDirCase{"unset", std::nullopt, "/tmp"},
                                           TempDirCase{"empty", "", "/tmp"},
                                           TempDirCase{"absolute", "/var/scratch", "/var/scratch"},
                                           TempDirCase{"relative", "rel/tmp", "<cwd>/rel/tmp"},
                                           TempDirCase{"dot", ".", "<cwd>/."}),
                         [](const auto& param_info) {
                             // The label becomes part of the test's name, so it must be unique in
                             // the list and hold only letters, digits and underscores.
                             return std::string(param_info.param.label);
                         });

TEST_F(ScratchDirPosixTest, ARelativeTmpdirPutsTheDirectoryUnderTheCurrentOne) {
    ASSERT_TRUE(create_dir_tree(join_path(base(), "rel")).ok());
    change_directory(base());
    point_temp_dir_at("rel");
    const ScopedScratchNameSource names = fixed_name(".tmpRelat1");
    Result<ScratchDir, PathError> dir = make_scratch_dir();
    ASSERT_TRUE(dir.ok()) << dir.error().debug_text();
    // The expected path starts from getcwd and not from base(), since getcwd resolves links and
    // may spell the same folder differently. The next check reaches the directory through base()
    // to show that both lead to one place.
    EXPECT_EQ(dir->path(), current_directory() + "/rel/.tmpRelat1");
    EXPECT_TRUE(is_directory(join_path(join_path(base(), "rel"), ".tmpRelat1")));
}

TEST_F(ScratchDirPosixTest, AnUnreadableCurrentDirectoryIsReturnedWithoutAPath) {
    const std::string gone = join_path(base(), "gone");
    ASSERT_TRUE(create_dir_tree(gone).ok());
    change_directory(gone);
    // Removing the directory the process stands in makes getcwd fail with ENOENT. A relative
    // TMPDIR needs that call before any candidate path exists, which is why the error below
    // carries no path.
    ASSERT_EQ(::rmdir(gone.c_str()), 0);
    point_temp_dir_at("rel");
    Result<ScratchDir, PathError> dir = make_scratch_dir();
    ASSERT_FALSE(dir.ok());
    EXPECT_EQ(dir.error().path(), std::nullopt);
    EXPECT_EQ(dir.error().debug_text(),
              "Os { code: 2, kind: NotFound, message: \"No such file or directory\" }");
    EXPECT_EQ(dir.error().display_text(), "No such file or directory (os error 2)");
}

struct BadBaseCase {
    const char* label;
    const char* kind;
    int code;
    const char* message;
};

void PrintTo(const BadBaseCase& value, std::ostream* out) {
    *out << value.label;
}

class ScratchDirBadBaseTest : public ScratchDirPosixTest,
                              public ::testing::WithParamInterface<BadBaseCase> {};

// The candidate's creation fails: the error carries the candidate path, with no retry.
TEST_P(ScratchDirBadBaseTest, GivesTheErrorWrappedWithTheCandidatePath) {
    const std::string bad = join_path(base(), "bad");
    // The label also selects the setup: "file" puts an empty file where the base should be, and
    // "missing" leaves the name unused.
    if (std::string(GetParam().label) == "file") {
        ASSERT_TRUE(write_file(bad, "").ok());
    }
    point_temp_dir_at(bad);
    int attempts = 0;
    const ScopedScratchNameSource names([&](std::uint32_t) {
        ++attempts;
        return std::string(".tmpFixed1");
    });
    Result<ScratchDir, PathError> dir = make_scratch_dir();
    ASSERT_FALSE(dir.ok());
    const std::string candidate = bad + "/.tmpFixed1";
    const std::string code = std::to_string(GetParam().code);
    EXPECT_EQ(attempts, 1);
    // The outer error repeats the kind of the system error inside it. In the "missing" case both
    // say NotFound, and the display text reads "No such file or directory (os error 2) at path"
    // followed by the quoted candidate.
    EXPECT_EQ(dir.error().debug_text(),
              std::string("Custom { kind: ") + GetParam().kind + ", error: PathError { path: " +
                  debug_string(candidate) + ", err: Os { code: " + code +
                  ", kind: " + GetParam().kind + ", message: \"" + GetParam().message + "\" } } }");
    EXPECT_EQ(dir.error().display_text(), std::string(GetParam().message) + " (os error " + code +
                                              ") at path " + debug_string(candidate));
}

INSTANTIATE_TEST_SUITE_P(
    Bases, ScratchDirBadBaseTest,
    ::testing::Values(BadBaseCase{"missing", "NotFound", ENOENT, "No such file or directory"},
                      BadBaseCase{"file", "NotADirectory", ENOTDIR, "Not a directory"}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

TEST_F(ScratchDirPosixTest, AnUnwritableTemporaryDirectoryGivesPermissionDeniedAtTheCandidate) {
    // The user nobody must reach the folder but not write in it; nor may its owner.
    ASSERT_EQ(::chmod(parent_path(base())->c_str(), 0755), 0);
    ASSERT_EQ(::chmod(base().c_str(), 0555), 0);
    // Either outcome becomes text, so if the directory is made after all, the mismatch message
    // shows where.
    const std::optional<std::string> report = run_unprivileged([] {
        const ScopedScratchNameSource names = fixed_name(".tmpDenied");
        Result<ScratchDir, PathError> dir = make_scratch_dir();
        return dir.ok() ? std::string("made ") + dir->path() : dir.error().debug_text();
    });
    // The mode is put back before any check on the report, because a failing ASSERT would leave
    // the base unwritable for the cleanup that follows.
    ASSERT_EQ(::chmod(base().c_str(), 0755), 0);
    ASSERT_TRUE(report) << "the unprivileged child did not run";
    EXPECT_EQ(*report, "Custom { kind: PermissionDenied, error: PathError { path: " +
                           debug_string(base() + "/.tmpDenied") +
                           ", err: Os { code: 13, kind: PermissionDenied, message: \"Permission "
                           "denied\" } } }");
}

// What is left to the user nobody is a directory of root's that it may list but not change;
// its own entries, and locks it could lift itself, would all be taken.
TEST_F(ScratchDirPosixTest, ARemovalThatFailsReportsNothingAndTakesWhatItCan) {
    if (::geteuid() != 0)
        GTEST_SKIP()
            << "only root can put an entry of another user into the directory: run the tests as "
               "root";
    ASSERT_EQ(::chmod(parent_path(base())->c_str(), 0755), 0);
    // With the base owned by nobody, the only obstacle to removing the scratch directory is what
    // stays inside it.
    ASSERT_EQ(::chown(base().c_str(), nobody, nobody), 0);
    Result<ScratchDir, PathError> dir = make_scratch_dir();
    ASSERT_TRUE(dir.ok()) << dir.error().debug_text();
    const std::string path = dir->path();
    const std::string locked = join_path(path, "locked");
    ASSERT_TRUE(create_dir_tree(locked).ok());
    ASSERT_TRUE(write_file(join_path(locked, "in.txt"), "x").ok());
    // This folder stays root's with mode 0555: the child can list it, but can neither unlink
    // in.txt nor change the mode.
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    const std::string cache = join_path(path, "cache");
    ASSERT_TRUE(create_dir_tree(cache).ok());
    ASSERT_TRUE(write_file(join_path(cache, "free.txt"), "x").ok());
    for (const std::string& own : {path, cache, join_path(cache, "free.txt")}) {
        ASSERT_EQ(::chown(own.c_str(), nobody, nobody), 0) << own;
    }
    // The cache also lacks write permission, but nobody owns it and may restore that. Its absence
    // from the expected report shows that removal does so before unlinking free.txt.
    ASSERT_EQ(::chmod(cache.c_str(), 0500), 0);
    // Inside the child a second owner takes the path and ends at once, so the removal runs with
    // nobody's rights. What it leaves is then listed: "locked" from the top folder and "in.txt"
    // from the locked one.
    const std::optional<std::string> report = run_unprivileged([&] {
        { const ScratchDir owner(path); }
        std::string left;
        for (const std::string& name : entry_names(path))
            left += name + " ";
        for (const std::string& name : entry_names(locked))
            left += name + " ";
        return left;
    });
    ASSERT_TRUE(report) << "the unprivileged child did not run to its end";
    EXPECT_EQ(*report, "locked in.txt ");
}

TEST_F(ScratchDirPosixTest, LinksInsideAreRemovedThemselvesAndTheirTargetsKeepTheirContents) {
    const std::string canary = make_canary();
    std::string path;
    {
        Result<ScratchDir, PathError> dir = make_scratch_dir();
        ASSERT_TRUE(dir.ok()) << dir.error().debug_text();
        path = dir->path();
        const std::string nested = join_path(path, "nested");
        ASSERT_TRUE(create_dir_tree(nested).ok());
        ASSERT_EQ(::symlink(canary.c_str(), join_path(path, "to-dir").c_str()), 0);
        ASSERT_EQ(
            ::symlink(join_path(canary, "keep.txt").c_str(), join_path(nested, "to-file").c_str()),
            0);
        // Seen from nested, the three steps lead to the scratch directory, the base and the base's
        // parent, so a walk that followed this link would climb out of the tree.
        ASSERT_EQ(::symlink("../../..", join_path(nested, "up").c_str()), 0);
        ASSERT_EQ(::symlink("/nonexistent/target", join_path(nested, "dangling").c_str()), 0);
        // Reading through the link proves that it really leads to the canary; a broken link would
        // let the test pass without testing anything.
        ASSERT_EQ(read_file(join_path(join_path(path, "to-dir"), "keep.txt")), "canary");
    }
    EXPECT_FALSE(entry_exists(path));
    expect_canary_untouched(canary);
}

TEST_F(ScratchDirPosixTest, ARootThatIsALinkIsRemovedItself) {
    const std::string canary = make_canary();
    const std::string link = join_path(base(), "link");
    ASSERT_EQ(::symlink(canary.c_str(), link.c_str()), 0);
    // Here the link is the very path handed to removal, not an entry met on the way, so the first
    // open must refuse to follow it too.
    remove_tree(link);
    EXPECT_FALSE(entry_exists(link));
    expect_canary_untouched(canary);
}

// Builds `depth` nested directories "d" under `root` and a file at the bottom, by descriptor:
// the whole path would be far longer than the system takes.
bool build_deep_tree(const std::string& root, int depth) {
    // At most two of the tree's descriptors are open at a time, since the parent is closed once
    // its child has been opened. Any failure turns fd into -1, which ends the loop and returns
    // false.
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; fd != -1 && level < depth; ++level) {
        const int next = ::mkdirat(fd, "d", 0700) == 0
                             ? ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                             : -1;
        ::close(fd);
        fd = next;
    }
    if (fd == -1)
        return false;
    const int leaf = ::openat(fd, "leaf.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0400);
    ::close(fd);
    if (leaf == -1)
        return false;
    ::close(leaf);
    return true;
}

// Removal holds few descriptors and little stack however deep the tree: it runs with room
// for eight more descriptors, on a thread with a 64 KiB stack, where a walk keeping one
// descriptor or one call frame (of 22 bytes or more) per level would fail.
TEST_F(ScratchDirPosixTest, AThreeThousandLevelTreeIsRemovedWithFewDescriptorsAndLittleStack) {
    Result<ScratchDir, PathError> made = make_scratch_dir();
    ASSERT_TRUE(made.ok()) << made.error().debug_text();
    const std::string path = made->path();
    // At two characters a level, "/d" repeated 3000 times adds 6000 characters, beyond Linux's
    // PATH_MAX of 4096.
    ASSERT_TRUE(build_deep_tree(path, 3000));
    // Holding the owner in an optional lets another thread start the removal with reset() at a
    // chosen moment.
    std::optional<ScratchDir> dir(std::move(made).value());

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // open returns the lowest unused number, and the limit is one above the highest number
    // allowed. If it returns 5, the limit becomes 13 and descriptors 5 to 12 can still be opened.
    const int lowest_free = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_NE(lowest_free, -1);
    ::close(lowest_free);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(lowest_free + 8);
    PlatformResult<NativeThread> remover =
        err(PlatformError::fixed(ErrorKind::Other, "not started"));
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    // 64 KiB is 65536 bytes, which spread over 3000 levels is less than 22 bytes each.
    remover = start_native_thread([&] { dir.reset(); }, 64 * 1024, "remover");
    if (remover.ok())
        remover->join();
    ::setrlimit(RLIMIT_NOFILE, &saved);

    // The result is checked only after the old limit is back, so that a failing ASSERT cannot
    // leave the process short of descriptors for later tests.
    ASSERT_TRUE(remover.ok()) << remover.error().debug_text();
    EXPECT_FALSE(entry_exists(path));
}

// Swaps the entries `a` and `b` in one step where the file system can (RENAME_EXCHANGE),
// else through a third name.
void exchange(const std::string& a, const std::string& b, const std::string& spare) {
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0)
        return;
    // Errors are ignored on purpose of the race: removal may already have taken either name.
    // Between these renames a name is briefly absent, which the single-step exchange avoids.
    if (::rename(a.c_str(), spare.c_str()) == 0) {
        ::rename(b.c_str(), a.c_str());
        ::rename(spare.c_str(), b.c_str());
    }
}

// A second thread keeps swapping directories and files of the tree with symbolic links to
// the canary while the tree is removed; whatever the timing, the canary is never entered.
TEST_F(ScratchDirPosixTest, EntriesSwappedForLinksDuringRemovalNeverLeadOutside) {
    const std::string canary = make_canary();
    constexpr int pairs = 8;
    for (int round = 0; round < 40; ++round) {
        Result<ScratchDir, PathError> made = make_scratch_dir();
        ASSERT_TRUE(made.ok()) << made.error().debug_text();
        const std::string path = made->path();
        std::vector<std::pair<std::string, std::string>> swaps;
        for (int p = 0; p < pairs; ++p) {
            const std::string number = std::to_string(p);
            const std::string directory = join_path(path, "d" + number);
            const std::string file = join_path(path, "f" + number);
            ASSERT_TRUE(create_dir_tree(join_path(directory, "inner")).ok());
            ASSERT_TRUE(write_file(join_path(join_path(directory, "inner"), "in.txt"), "x").ok());
            ASSERT_TRUE(write_file(file, "x").ok());
            swaps.emplace_back(directory, join_path(path, "d" + number + "-link"));
            swaps.emplace_back(file, join_path(path, "f" + number + "-link"));
            // The two pairs just added are the last two elements: for p = 0, swaps[0] holds d0 and
            // its link, and swaps[1] holds f0 and its link.
            ASSERT_EQ(::symlink(canary.c_str(), swaps[swaps.size() - 2].second.c_str()), 0);
            ASSERT_EQ(::symlink(join_path(canary, "keep.txt").c_str(), swaps.back().second.c_str()),
                      0);
        }

        std::atomic<bool> done{false};
        std::thread swapper([&] {
            // The third name lies inside the tree, so an entry stranded there by an interrupted
            // swap is cleared with the rest.
            const std::string spare = join_path(path, "spare");
            while (!done.load()) {
                for (const auto& [entry, link] : swaps)
                    exchange(entry, link, spare);
            }
        });
        remove_tree(path);
        done.store(true);
        // The join comes before anything that could leave the round, because destroying a
        // std::thread that is still joinable terminates the program.
        swapper.join();
        // The racing removal may miss entries that moved under it. With the swapper stopped,
        // ending the real owner runs a second, undisturbed removal, and only then must the path be
        // gone.
        std::optional<ScratchDir> leftovers(std::move(made).value());
        leftovers.reset();

        expect_canary_untouched(canary);
        if (::testing::Test::HasFailure())
            break;
        EXPECT_FALSE(entry_exists(path));
    }
}

}  // namespace
}  // namespace caserun
