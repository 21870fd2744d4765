// Removal of homes that a tool left hard to take apart: directories whose modes refuse their
// unprivileged owner listing or deletion, entries of another user, links out of the home,
// file systems mounted inside it, and entries swapped between the listing and their turn;
// each with directories opened by openat2 and by the plain opens used where it is refused.

#include <fcntl.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "scratch/file_ops.h"
#include "scratch/home_tree.h"
#include "scratch/home_tree_posix.h"
#include "scratch/scratch_dir.h"
#include "selftest/scratch/scratch_test_helpers.h"
#include "selftest/support/run_in_child_posix.h"

namespace caserun {
namespace {

using testing::entry_names;
using testing::fs_path;

constexpr uid_t nobody = 65534;

// One entry of a tree, below the temporary directory. Directories and files are made with
// the given mode once everything is in place; links point at `target`, a name outside the
// temporary directory.
struct Node {
    enum Kind { directory, file, link };
    Kind kind;
    std::string path;
    mode_t mode = 0;
    bool foreign = false;  // owned by root rather than by the user who removes
    std::string target;
};

// What the child mounts into the tree before it drops its privileges.
enum class Mount { none, tmpfs, bind };

struct RemovalCase {
    const char* label;
    std::vector<Node> tree;         // made by the test, removed as the directory "home"
    std::vector<std::string> left;  // "<path> <mode>" of what stays, sorted
    bool home_under_umask = false;  // the child makes its own home, with umask 0777
    Mount mount = Mount::none;      // at "home/mnt"
};

void PrintTo(const RemovalCase& value, std::ostream* out) {
    *out << value.label;
}

// How the removal opens the directories it enters: with openat2, with the plain opens the
// seam asks for, or where a sandbox filter refuses openat2 as an old kernel (ENOSYS) or a
// container (EPERM) would, so that the removal itself must notice and change its way.
enum class Opening { openat2, without_openat2, openat2_refused_enosys, openat2_refused_eperm };

const char* opening_suffix(Opening opening) {
    switch (opening) {
        case Opening::openat2:
            return "";
        case Opening::without_openat2:
            return "_without_openat2";
        case Opening::openat2_refused_enosys:
            return "_openat2_refused_enosys";
        case Opening::openat2_refused_eperm:
            return "_openat2_refused_eperm";
    }
    return "";
}

void PrintTo(Opening value, std::ostream* out) {
    *out << (value == Opening::openat2 ? "openat2" : opening_suffix(value) + 1);
}

// The test name of a row opened the given way: the label alone for openat2.
std::string row_name(const char* label, Opening opening) {
    return std::string(label) + opening_suffix(opening);
}

posix::RemovalSeams seams_for(Opening opening) {
    posix::RemovalSeams seams;
    seams.without_openat2 = opening == Opening::without_openat2;
    return seams;
}

// Makes every later openat2 of this process fail with `error`, as a sandbox's filter does.
// Returns "skip: <why>" where no filter can be installed, else nothing.
std::string refuse_openat2(int error) {
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K,
                 SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
        return std::string("skip: no seccomp filter may be installed here (") +
               std::strerror(errno) + ")";
    }
    return {};
}

Node dir(std::string path, mode_t mode, bool foreign = false) {
    return Node{Node::directory, std::move(path), mode, foreign, {}};
}
Node file(std::string path, mode_t mode = 0644, bool foreign = false) {
    return Node{Node::file, std::move(path), mode, foreign, {}};
}
Node link_out(std::string path, std::string target) {
    return Node{Node::link, std::move(path), 0, false, std::move(target)};
}

std::string octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%o", static_cast<unsigned>(mode & 07777));
    return text;
}

// "<path> <mode>" of every entry below `root`, sorted; links are not followed.
std::vector<std::string> tree_listing(const std::string& root) {
    std::vector<std::string> lines;
    std::error_code error;
    namespace fs = std::filesystem;
    for (fs::recursive_directory_iterator
             it(fs_path(root), fs::directory_options::skip_permission_denied, error),
         end;
         !error && it != end; it.increment(error)) {
        struct stat status {};
        const std::string path = it->path().string();
        if (::lstat(path.c_str(), &status) != 0)
            continue;
        lines.push_back(path.substr(root.size() + 1) + " " + octal(status.st_mode));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::string failure(const char* what, const std::string& path) {
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// The privileges and the trees outside the home that the rows share.
class RemovalTest : public testing::PrivateTempDirTest {
  protected:
    void SetUp() override {
        testing::PrivateTempDirTest::SetUp();
        root_ = ::geteuid() == 0;
        remover_ = root_ ? nobody : ::geteuid();
        // The remover must reach the temporary directory and may remove what is in it.
        ASSERT_EQ(::chmod(parent_path(base())->c_str(), 0755), 0);
        ASSERT_EQ(::chmod(base().c_str(), 0755), 0);
        ASSERT_NO_FATAL_FAILURE(own(base()));
        // A directory the remover owns that links lead to, and one that is bound into trees.
        ASSERT_NO_FATAL_FAILURE(make({dir("target", 0500), file("target/keep.txt")}, outside("")));
        ASSERT_NO_FATAL_FAILURE(make({dir("bound", 0700), file("bound/keep.txt")}, outside("")));
    }

    void own(const std::string& path) {
        if (root_) {
            ASSERT_EQ(::lchown(path.c_str(), remover_, remover_), 0) << path;
        }
    }

    // Makes `nodes` below `root`, then gives them their modes, innermost first.
    void make(const std::vector<Node>& nodes, const std::string& root) {
        for (const Node& node : nodes) {
            const std::string path = join_path(root, node.path);
            if (node.kind == Node::directory) {
                ASSERT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
            } else if (node.kind == Node::file) {
                ASSERT_TRUE(write_file(path, "x").ok()) << path;
            } else {
                ASSERT_EQ(::symlink(outside(node.target).c_str(), path.c_str()), 0) << path;
            }
            if (!node.foreign) {
                ASSERT_NO_FATAL_FAILURE(own(path));
            }
        }
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
            const std::string path = join_path(root, it->path);
            if (it->kind != Node::link) {
                ASSERT_EQ(::chmod(path.c_str(), it->mode), 0) << path;
            }
        }
    }

    bool root_ = false;
    uid_t remover_ = 0;
};

class RemoveTreeFaultTest : public RemovalTest,
                            public ::testing::WithParamInterface<std::tuple<RemovalCase, Opening>> {
};

// Mounts the row's file system at "home/mnt" in a mount namespace of the child's own, so
// nothing of it is seen outside the child or outlives it. Returns "skip: <why>" when
// mounting is not permitted here, another text on any other failure, else nothing.
std::string mount_into(const std::string& home, Mount kind, const std::string& bound,
                       uid_t remover) {
    const std::string isolated = testing::enter_private_mount_namespace();
    if (!isolated.empty())
        return isolated;
    const std::string point = join_path(home, "mnt");
    if (kind == Mount::tmpfs) {
        const std::string options =
            "mode=0700,uid=" + std::to_string(remover) + ",gid=" + std::to_string(remover);
        if (::mount("none", point.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            return errno == EPERM ? "skip: mounting is not permitted here (mount: EPERM): run the "
                                    "tests as root on a machine that lets root mount"
                                  : failure("mount tmpfs", point);
        }
        const std::string inside = join_path(point, "keep.txt");
        if (!write_file(inside, "x").ok() || ::chown(inside.c_str(), remover, remover) != 0)
            return failure("filling the mount", inside);
    } else {
        if (::mount(bound.c_str(), point.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            return errno == EPERM ? "skip: mounting is not permitted here (mount: EPERM): run the "
                                    "tests as root on a machine that lets root mount"
                                  : failure("bind mount", point);
        }
        struct statx status {};
        if (::statx(AT_FDCWD, point.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &status) !=
                0 ||
            (status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) == 0) {
            return "skip: this kernel does not tell a mount root of the same file system "
                   "(STATX_ATTR_MOUNT_ROOT came with Linux 5.8)";
        }
    }
    return {};
}

// The child: mounts what the row mounts, becomes the remover, removes the home through its
// `ScratchDir`, and reports what went wrong (nothing when all went as expected).
std::string remove_in_child(const RemovalCase& row, Opening opening, const std::string& base,
                            const std::string& bound, uid_t remover) {
    const posix::ScopedRemovalSeams seams(seams_for(opening));
    const std::string home = join_path(base, "home");
    const bool root = ::geteuid() == 0;
    if (row.mount != Mount::none) {
        if (!root)
            return "skip: mounting needs root: run the tests as root";
        const std::string mounted = mount_into(home, row.mount, bound, remover);
        if (!mounted.empty())
            return mounted;
    }
    // File modes bind the remover. A child that mounted keeps root as its saved user, to
    // unmount again at the end.
    const uid_t saved = row.mount != Mount::none ? 0 : remover;
    if (root && (::setgroups(0, nullptr) != 0 || ::setresgid(remover, remover, remover) != 0 ||
                 ::setresuid(remover, remover, saved) != 0)) {
        return failure("dropping to the user", std::to_string(remover));
    }
    if (opening == Opening::openat2_refused_enosys || opening == Opening::openat2_refused_eperm) {
        const std::string refused =
            refuse_openat2(opening == Opening::openat2_refused_enosys ? ENOSYS : EPERM);
        if (!refused.empty())
            return refused;
    }
    if (row.home_under_umask) {
        ::umask(0777);
        Result<ScratchDir, PathError> made = make_scratch_dir();
        if (!made.ok())
            return "make_scratch_dir under umask 0777: " + made.error().debug_text();
        // What a tool running with that umask could leave: each entry made after opening up
        // its parent, which is then closed again.
        const std::string& path = made->path();
        const std::string cache = join_path(path, "cache");
        if (::chmod(path.c_str(), 0700) != 0 || ::mkdir(cache.c_str(), 0700) != 0 ||
            ::chmod(cache.c_str(), 0700) != 0 || !write_file(join_path(cache, "entry"), "x").ok() ||
            ::chmod(cache.c_str(), 0) != 0 || ::chmod(path.c_str(), 0) != 0) {
            return failure("filling", path);
        }
    } else {
        const ScratchDir owner(home);
    }
    std::string report;
    if (row.mount == Mount::tmpfs) {
        const std::string inside = join_path(join_path(home, "mnt"), "keep.txt");
        struct stat status {};
        if (::lstat(inside.c_str(), &status) != 0)
            report += failure("the mounted file", inside);
    }
    if (row.mount != Mount::none) {
        if (root && ::seteuid(0) != 0)
            return report + failure("taking root back", "");
        if (::umount2(join_path(home, "mnt").c_str(), MNT_DETACH) != 0)
            report += failure("umount", join_path(home, "mnt"));
    }
    return report;
}

TEST_P(RemoveTreeFaultTest, LeavesNothingOfTheTreeButWhatIsNotItsToTake) {
    const auto& [row, opening] = GetParam();
    bool needs_root = row.mount != Mount::none;
    for (const Node& node : row.tree)
        needs_root = needs_root || node.foreign;
    if (needs_root && !root_)
        GTEST_SKIP() << "entries of another user and mounts need root: run the tests as root";
    ASSERT_NO_FATAL_FAILURE(make(row.tree, base()));

    const std::string bound = outside("bound");
    const std::string report = testing::run_in_child(
        [&] { return remove_in_child(row, opening, base(), bound, remover_); });
    if (report.starts_with("skip: "))
        GTEST_SKIP() << report.substr(6);

    EXPECT_EQ(report, "");
    EXPECT_EQ(tree_listing(base()), row.left);
    // What lies outside keeps its contents, and its mode: no link was followed.
    EXPECT_EQ(tree_listing(outside("target")), (std::vector<std::string>{"keep.txt 644"}));
    EXPECT_EQ(tree_listing(bound), (std::vector<std::string>{"keep.txt 644"}));
    struct stat target {};
    ASSERT_EQ(::stat(outside("target").c_str(), &target), 0);
    EXPECT_EQ(octal(target.st_mode), "500");
}

std::vector<RemovalCase> removal_rows() {
    return {RemovalCase{"read_only_directory",
                        {dir("home", 0700), dir("home/cache", 0500), file("home/cache/a.txt", 0400),
                         file("home/cache/b.txt"), dir("home/cache/sub", 0500),
                         file("home/cache/sub/c.txt")},
                        {}},
            RemovalCase{"unreadable_directory",
                        {dir("home", 0700), dir("home/locked", 0), file("home/locked/a.txt"),
                         dir("home/locked/sub", 0700), file("home/locked/sub/b.txt")},
                        {}},
            RemovalCase{"unreadable_inside_read_only",
                        {dir("home", 0700), dir("home/outer", 0500), dir("home/outer/inner", 0),
                         file("home/outer/inner/a.txt"), file("home/outer/b.txt")},
                        {}},
            RemovalCase{
                "unreadable_home",
                {dir("home", 0), file("home/a.txt"), dir("home/sub", 0500), file("home/sub/b.txt")},
                {}},
            RemovalCase{"home_under_umask_0777", {}, {}, true},
            RemovalCase{"directories_of_another_user",
                        {dir("home", 0700), dir("home/locked", 0500), file("home/locked/a.txt"),
                         dir("home/theirs", 0555, true), file("home/theirs/in.txt", 0644, true),
                         dir("home/hidden", 0, true), file("home/hidden/in.txt", 0644, true)},
                        {"home 700", "home/hidden 0", "home/hidden/in.txt 644", "home/theirs 555",
                         "home/theirs/in.txt 644"}},
            RemovalCase{"links_to_a_directory_outside",
                        {dir("home", 0700), link_out("home/to-target", "target"),
                         dir("home/locked", 0500), link_out("home/locked/to-target", "target"),
                         dir("home/locked/closed", 0), link_out("home/locked/closed/up", "target")},
                        {}},
            RemovalCase{"tmpfs_mounted_inside",
                        {dir("home", 0700), dir("home/mnt", 0700), file("home/a.txt")},
                        {"home 700", "home/mnt 700"},
                        false,
                        Mount::tmpfs},
            RemovalCase{"same_file_system_bound_inside",
                        {dir("home", 0700), dir("home/mnt", 0700), file("home/a.txt")},
                        {"home 700", "home/mnt 700"},
                        false,
                        Mount::bind}};
}

// The rows where the walk must not leave the home: links out of it and mounts inside it.
std::vector<RemovalCase> rows_that_lead_out() {
    std::vector<RemovalCase> rows = removal_rows();
    std::erase_if(rows, [](const RemovalCase& row) {
        return row.mount == Mount::none && std::string(row.label) != "links_to_a_directory_outside";
    });
    return rows;
}

std::string fault_row_name(
    const ::testing::TestParamInfo<std::tuple<RemovalCase, Opening>>& param_info) {
    return row_name(std::get<0>(param_info.param).label, std::get<1>(param_info.param));
}

INSTANTIATE_TEST_SUITE_P(Rows, RemoveTreeFaultTest,
                         ::testing::Combine(::testing::ValuesIn(removal_rows()),
                                            ::testing::Values(Opening::openat2,
                                                              Opening::without_openat2)),
                         fault_row_name);

INSTANTIATE_TEST_SUITE_P(Sandboxed, RemoveTreeFaultTest,
                         ::testing::Combine(::testing::ValuesIn(rows_that_lead_out()),
                                            ::testing::Values(Opening::openat2_refused_enosys,
                                                              Opening::openat2_refused_eperm)),
                         fault_row_name);

// Two entries of a directory exchanged right after that directory is listed, so that the
// listing's types are out of date when their turn comes.
struct SwapCase {
    const char* label;
    std::vector<Node> tree;  // made by the test, removed as the directory "home"
    const char* first;       // exchanged with `second`, both below "home"
    const char* second;
    int listing = 1;  // the listing after which they are exchanged, the home's first
};

void PrintTo(const SwapCase& value, std::ostream* out) {
    *out << value.label;
}

class RemoveTreeSwapTest : public RemovalTest,
                           public ::testing::WithParamInterface<std::tuple<SwapCase, Opening>> {};

TEST_P(RemoveTreeSwapTest, TakesWhatStandsThereNowAndNeverFollowsALink) {
    const auto& [row, opening] = GetParam();
    ASSERT_NO_FATAL_FAILURE(make(row.tree, base()));
    const std::string home = join_path(base(), "home");
    const std::string first = join_path(home, row.first);
    const std::string second = join_path(home, row.second);
    int listings = 0;
    int exchanged = -1;
    posix::RemovalSeams seams = seams_for(opening);
    seams.after_listing = [&] {
        if (++listings == row.listing) {
            exchanged =
                ::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0
                    ? 0
                    : errno;
        }
    };
    {
        const posix::ScopedRemovalSeams scoped(std::move(seams));
        remove_tree(home);
    }
    if (exchanged == EINVAL || exchanged == ENOSYS)
        GTEST_SKIP() << "this file system cannot exchange two entries (renameat2 RENAME_EXCHANGE): "
                        "give TMPDIR a folder on ext4, btrfs or tmpfs";
    EXPECT_EQ(exchanged, 0) << std::strerror(exchanged);
    EXPECT_EQ(tree_listing(base()), (std::vector<std::string>{}));
    EXPECT_EQ(tree_listing(outside("target")), (std::vector<std::string>{"keep.txt 644"}));
    struct stat target {};
    ASSERT_EQ(::stat(outside("target").c_str(), &target), 0);
    EXPECT_EQ(octal(target.st_mode), "500");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RemoveTreeSwapTest,
    ::testing::Combine(
        ::testing::Values(
            // "sub" is listed as a directory and is a link when its turn comes;
            // "link" is listed as a link and is a directory by then.
            SwapCase{"directory_and_link_out_exchanged",
                     {dir("home", 0700), dir("home/sub", 0700), file("home/sub/in.txt"),
                      dir("home/sub/inner", 0500), file("home/sub/inner/deep.txt"),
                      link_out("home/link", "target")},
                     "sub",
                     "link"},
            SwapCase{"directory_and_file_exchanged",
                     {dir("home", 0700), dir("home/sub", 0700), file("home/sub/in.txt"),
                      file("home/plain.txt", 0400)},
                     "sub",
                     "plain.txt"},
            // Five levels down, where the walk lets the directories above go
            // and finds them again through "..".
            SwapCase{
                "deep_directory_and_link_out_exchanged",
                {dir("home", 0700), dir("home/a", 0700), dir("home/a/b", 0700),
                 dir("home/a/b/c", 0700), dir("home/a/b/c/d", 0700), dir("home/a/b/c/d/sub", 0700),
                 dir("home/a/b/c/d/sub/inner", 0700), file("home/a/b/c/d/sub/inner/in.txt"),
                 link_out("home/a/b/c/d/link", "target")},
                "a/b/c/d/sub",
                "a/b/c/d/link",
                5}),
        ::testing::Values(Opening::openat2, Opening::without_openat2)),
    [](const auto& param_info) {
        return row_name(std::get<0>(param_info.param).label, std::get<1>(param_info.param));
    });

}  // namespace
}  // namespace caserun
