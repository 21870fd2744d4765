// Removal relative to directory descriptors: every entry is reached through the descriptor
// of the directory that was opened, checked and entered, never through a path that someone
// could change meanwhile, and nothing is opened through a symbolic link.
//
// The walk is iterative and holds few descriptors, however deep the tree: the directories
// nearest the root keep theirs while the walk is below them, so that coming back to them
// costs nothing. Deeper down it keeps only the descriptor of the directory it is in, plus the
// name and identity (device, inode) of every directory on the way down. Going back up to such
// a directory opens ".." of the current one and goes on only when that is the directory
// recorded on the way down; if a directory was moved away meanwhile the walk stops there and
// leaves the rest. Re-opening from the root along the recorded names would instead resolve
// each name again, and a name swapped for a link on the way would lead elsewhere; ".." can
// never be a link.
//
// The walk stays on the home's file system: a directory of another device, or the root of a
// mount of the same one (a bind mount), is left where it is, with all it holds; removing
// the mount point then fails, and that is left too. Where the kernel has openat2, the open
// itself refuses to cross a mount or a link (RESOLVE_NO_XDEV, RESOLVE_NO_SYMLINKS); where it
// is missing or a sandbox refuses it, each opened directory is checked after the open.
//
// A listing's entry types tell directories from the rest without a call of their own. A type
// can be out of date by the time the entry is handled: a file that became a directory fails
// its unlink and is entered after all, a directory that became a file or a link fails its
// open and is unlinked.
//
// Tools leave directories that refuse their own owner listing or deletion (read-only caches,
// mode 000). Where such a directory is ours, the walk gives the owner read, write and search
// back, through a descriptor of that very directory, and tries again; directories of other
// users are never changed.

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/fd_posix.h"
#include "scratch/remove_tree.h"
#include "scratch/remove_tree_posix.h"

namespace caserun {

namespace {

// Directories this close to the root keep their descriptors while the walk is below them:
// the home and three levels, which is as deep as homes usually go. With the one being
// entered, its path-only twin and the current one below, the walk never holds more than
// seven descriptors.
constexpr std::size_t held_levels = 4;

// Room for one read of a listing; a listing larger than that takes several reads.
constexpr std::size_t listing_buffer_size = 32 * 1024;

struct Identity {
    dev_t device;
    ino_t inode;
    bool operator==(const Identity&) const = default;
};

// Where the walk stands on the home's file system: what an opened directory is compared with
// when the open itself could not refuse other mounts.
struct Placement {
    Identity identity;
    std::optional<std::uint64_t> mount_id;  // where the kernel tells it
    bool mount_root;
};

struct Entry {
    std::string name;
    bool directory;  // as the listing typed it, which may be out of date
};

// One directory on the way down from the root.
struct Level {
    std::string name;                  // its name in the directory above
    int fd;                            // -1 while the walk is deeper than `held_levels` below it
    std::optional<Identity> identity;  // recorded when its descriptor was let go
    std::vector<Entry> pending;        // entries not handled yet
};

thread_local const posix::RemovalSeams* active_seams = nullptr;

// Set once openat2 was refused with an answer that says it never works here.
std::atomic<bool> openat2_refused{false};

bool openat2_usable() {
    return !openat2_refused.load(std::memory_order_relaxed) &&
           (active_seams == nullptr || !active_seams->without_openat2);
}

// O_NOFOLLOW refuses a symbolic link as the last component (ELOOP; with O_PATH, O_DIRECTORY
// then refuses it as ENOTDIR), O_DIRECTORY refuses anything else that is not a directory.
constexpr int directory_flags = O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

int open_directory_at(int parent, const char* name, int access = O_RDONLY) {
    return posix::retry_on_eintr([&] { return ::openat(parent, name, access | directory_flags); });
}

std::optional<Placement> placement_of(int fd) {
    struct statx status {};
    if (posix::retry_on_eintr([&] {
            return ::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_MNT_ID,
                           &status);
        }) == -1) {
        return std::nullopt;
    }
    Placement placement{
        Identity{static_cast<dev_t>(makedev(status.stx_dev_major, status.stx_dev_minor)),
                 static_cast<ino_t>(status.stx_ino)},
        std::nullopt,
        (status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
            (status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0};
    if ((status.stx_mask & STATX_MNT_ID) != 0)
        placement.mount_id = status.stx_mnt_id;
    return placement;
}

std::optional<struct stat> status_of(int fd) {
    struct stat status {};
    if (posix::retry_on_eintr([&] { return ::fstat(fd, &status); }) == -1)
        return std::nullopt;
    return status;
}

std::optional<Identity> identity_of(int fd) {
    const std::optional<struct stat> status = status_of(fd);
    if (!status)
        return std::nullopt;
    return Identity{status->st_dev, status->st_ino};
}

// The descriptor of the directory `name` in `parent`, which lies on the home's file system,
// opened only when that directory lies there too and is no mount root; else -1 with errno
// EXDEV. `home` is the home's descriptor, asked where the open itself cannot refuse mounts.
int open_child_directory(int parent, const char* name, int access, int home,
                         std::optional<Placement>& home_placement) {
    if (openat2_usable()) {
        open_how how{};
        how.flags = static_cast<std::uint64_t>(access | directory_flags);
        how.resolve = RESOLVE_NO_XDEV | RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH;
        const long fd = posix::retry_on_eintr(
            [&] { return ::syscall(SYS_openat2, parent, name, &how, sizeof how); });
        if (fd != -1 || (errno != ENOSYS && errno != EPERM && errno != EINVAL))
            return static_cast<int>(fd);
        // An old kernel, one that does not know the resolve flags, or a sandbox that filters
        // the call: never asked again.
        openat2_refused.store(true, std::memory_order_relaxed);
    }
    const int fd = open_directory_at(parent, name, access);
    if (fd == -1)
        return -1;
    if (!home_placement)
        home_placement = placement_of(home);
    const std::optional<Placement> placement = placement_of(fd);
    const bool stays = home_placement && placement &&
                       placement->identity.device == home_placement->identity.device &&
                       !placement->mount_root &&
                       (!placement->mount_id || !home_placement->mount_id ||
                        *placement->mount_id == *home_placement->mount_id);
    if (!stays) {
        posix::close_descriptor(fd);
        errno = EXDEV;
        return -1;
    }
    return fd;
}

// Gives the owner read, write and search back on the directory `fd` (which may be an O_PATH
// descriptor), when it is ours and lacks any of them. Returns whether it changed anything.
bool restore_owner_access(int fd) {
    const std::optional<struct stat> status = status_of(fd);
    if (!status || !S_ISDIR(status->st_mode) || status->st_uid != ::geteuid() ||
        (status->st_mode & S_IRWXU) == S_IRWXU) {
        return false;
    }
    const mode_t mode = (status->st_mode & 07777) | S_IRWXU;
    if (posix::retry_on_eintr([&] { return ::fchmod(fd, mode); }) == 0)
        return true;
    if (errno != EBADF)
        return false;
    // An O_PATH descriptor takes no fchmod. Its /proc entry leads to the directory it holds,
    // whatever happened to the name it was opened by.
    const std::string held = "/proc/self/fd/" + std::to_string(fd);
    return posix::retry_on_eintr([&] { return ::chmod(held.c_str(), mode); }) == 0;
}

// The entries of the directory `fd`, read whole before any is removed: removing entries while
// a listing is being read may make it skip others. Reads until the directory says it has no
// more: a short read does not mean the end. Nothing when the directory cannot be listed.
std::optional<std::vector<Entry>> read_entries(int fd, std::vector<char>& buffer) {
    buffer.resize(listing_buffer_size);
    std::vector<Entry> entries;
    for (;;) {
        const ssize_t got =
            posix::retry_on_eintr([&] { return ::getdents64(fd, buffer.data(), buffer.size()); });
        if (got == -1)
            return std::nullopt;
        if (got == 0)
            break;
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            const char* record = buffer.data() + at;
            unsigned short length = 0;
            unsigned char type = DT_UNKNOWN;
            std::memcpy(&length, record + offsetof(dirent64, d_reclen), sizeof length);
            std::memcpy(&type, record + offsetof(dirent64, d_type), sizeof type);
            const char* name = record + offsetof(dirent64, d_name);
            at += length;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                continue;
            entries.push_back(Entry{name, type == DT_DIR});
        }
    }
    if (active_seams != nullptr && active_seams->after_listing)
        active_seams->after_listing();
    return entries;
}

int unlink_at(int parent, const std::string& name, int flags) {
    return posix::retry_on_eintr([&] { return ::unlinkat(parent, name.c_str(), flags); });
}

// Removes `name` from `parent`; when `parent` refuses, opens it up (if it is ours) and tries
// once more.
int remove_entry_at(int parent, const std::string& name, int flags) {
    if (unlink_at(parent, name, flags) == 0)
        return 0;
    const int error = errno;
    if (error == EACCES && restore_owner_access(parent))
        return unlink_at(parent, name, flags);
    errno = error;
    return -1;
}

// A directory the walk may enter: its descriptor and entries.
struct Entered {
    enum Outcome {
        entered,
        not_a_directory,  // a link or a file stands there
        left,             // stays where it is
    };
    Outcome outcome = left;
    int fd = -1;
    std::vector<Entry> entries;
};

// What the walk needs of the home while it opens directories below it.
struct Home {
    int fd;
    std::optional<Placement> placement;  // asked only where openat2 cannot be used
};

// Opens the directory `name` in `parent` and lists it; `home` null for the home itself, which
// is always entered. A directory that shuts its owner out is opened by path only (O_PATH,
// which needs no access to it), opened up when it is ours, and then opened through that
// descriptor, so the name is not resolved again.
Entered enter_directory(int parent, const char* name, Home* home, std::vector<char>& buffer) {
    const auto open = [&](int access) {
        return home == nullptr
                   ? open_directory_at(parent, name, access)
                   : open_child_directory(parent, name, access, home->fd, home->placement);
    };
    int fd = open(O_RDONLY);
    if (fd == -1) {
        if (errno == ELOOP || errno == ENOTDIR)
            return Entered{Entered::not_a_directory, -1, {}};
        if (errno != EACCES)
            return Entered{};
        const int path_only = open(O_PATH);
        if (path_only == -1)
            return Entered{};
        if (restore_owner_access(path_only))
            fd = open_directory_at(path_only, ".");
        posix::close_descriptor(path_only);
        if (fd == -1)
            return Entered{};
    }
    std::optional<std::vector<Entry>> entries = read_entries(fd, buffer);
    if (!entries) {
        // Never stand in a directory that cannot be listed: ".." might not open from there.
        posix::close_descriptor(fd);
        return Entered{};
    }
    return Entered{Entered::entered, fd, std::move(*entries)};
}

// Handles `levels.back().pending.back()`: removes it, or enters it when it is a directory.
// Returns whether the walk went down into it.
bool handle_next_entry(std::vector<Level>& levels, Home& home, std::vector<char>& buffer) {
    const Entry entry = std::move(levels.back().pending.back());
    levels.back().pending.pop_back();
    const int current = levels.back().fd;
    // Files and links go with one call; a symbolic link is removed itself.
    if (!entry.directory) {
        if (remove_entry_at(current, entry.name, 0) == 0)
            return false;
        if (errno != EISDIR && errno != EPERM)
            return false;  // vanished, or not ours to remove
    }
    Entered child = enter_directory(current, entry.name.c_str(), &home, buffer);
    if (child.outcome == Entered::not_a_directory) {
        // A link or a file stands there now: remove that instead.
        remove_entry_at(current, entry.name, 0);
    }
    if (child.outcome != Entered::entered)
        return false;
    Level& above = levels.back();
    if (levels.size() > held_levels) {
        // Too deep to keep: let the directory above go, and know it again on the way back.
        if (!above.identity)
            above.identity = identity_of(above.fd);
        if (!above.identity) {
            posix::close_descriptor(child.fd);
            return false;
        }
        posix::close_descriptor(above.fd);
        above.fd = -1;
    }
    levels.push_back(Level{entry.name, child.fd, std::nullopt, std::move(child.entries)});
    return true;
}

// Leaves the finished directory at the bottom of `levels` for the one above and removes it
// there. False when the way back up is lost: the directory above was moved meanwhile.
bool go_back_up(std::vector<Level>& levels) {
    Level finished = std::move(levels.back());
    levels.pop_back();
    Level& above = levels.back();
    if (above.fd == -1) {
        const int parent = open_directory_at(finished.fd, "..");
        posix::close_descriptor(finished.fd);
        if (parent == -1)
            return false;
        if (identity_of(parent) != above.identity) {
            posix::close_descriptor(parent);
            return false;
        }
        above.fd = parent;
    } else {
        posix::close_descriptor(finished.fd);
    }
    remove_entry_at(above.fd, finished.name, AT_REMOVEDIR);
    return true;
}

}  // namespace

void remove_tree(const std::string& path) {
    std::vector<char> buffer;
    Entered root = enter_directory(AT_FDCWD, path.c_str(), nullptr, buffer);
    if (root.outcome != Entered::entered) {
        // A link or a file at the root is removed itself.
        if (root.outcome == Entered::not_a_directory) {
            posix::retry_on_eintr([&] { return ::unlink(path.c_str()); });
        } else {
            // One that cannot be listed still goes when it is empty.
            posix::retry_on_eintr([&] { return ::rmdir(path.c_str()); });
        }
        return;
    }
    Home home{root.fd, std::nullopt};
    std::vector<Level> levels;
    levels.push_back(Level{path, root.fd, std::nullopt, std::move(root.entries)});
    for (;;) {
        if (!levels.back().pending.empty()) {
            handle_next_entry(levels, home, buffer);
            continue;
        }
        if (levels.size() == 1)
            break;
        if (!go_back_up(levels)) {
            // Lost on the way up: only the descriptors still held are left to close.
            for (const Level& level : levels) {
                if (level.fd != -1)
                    posix::close_descriptor(level.fd);
            }
            return;
        }
    }
    posix::close_descriptor(levels.front().fd);
    posix::retry_on_eintr([&] { return ::rmdir(path.c_str()); });
}

namespace posix {

bool is_mount_root(int fd) {
    struct statx status {};
    if (posix::retry_on_eintr([&] {
            return ::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_TYPE, &status);
        }) == -1) {
        return false;
    }
    return (status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
           (status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

ScopedRemovalSeams::ScopedRemovalSeams(RemovalSeams seams)
    : seams_(std::move(seams)), saved_(active_seams) {
    active_seams = &seams_;
}

ScopedRemovalSeams::~ScopedRemovalSeams() {
    active_seams = saved_;
}

}  // namespace posix

}  // namespace caserun
