// The home's walk, relative to directory descriptors: every entry is reached through the
// descriptor of the directory that was opened, checked and entered, never through a path that
// someone could change meanwhile, and nothing is opened through a symbolic link. The removal
// and the move are the same walk; the move carries each entry into a copy of its directory
// before the entry is removed, so the move keeps exactly what the removal reaches.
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
// users are never changed. The move does the same for a file of ours it cannot read.
//
// The move's copy is made beside the walk, level for level: each directory entered gets a new
// owner-only twin in the target, held and let go like the source's descriptor and found again
// the same way (".." and its recorded identity). Files, links and FIFOs are hard-linked into
// the twin, which moves them as they are without a copy and never works on a directory; where
// the target lies on another file system, regular files are copied by their bytes and links
// made anew from their text, and the rest is left out.

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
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
#include "base/platform_error.h"
#include "base/write_all_posix.h"
#include "scratch/home_tree.h"
#include "scratch/home_tree_posix.h"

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
    // The move's twin of this directory, let go and known again like `fd`; `kept` false when
    // there is none (a removal, or a twin that could not be made).
    bool kept = false;
    int target_fd = -1;
    std::optional<Identity> target_identity;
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
// descriptor), or read and write on the regular file `fd`, when it is ours and lacks any of
// them. Returns whether it changed anything.
bool restore_owner_access(int fd) {
    const std::optional<struct stat> status = status_of(fd);
    if (!status || !(S_ISDIR(status->st_mode) || S_ISREG(status->st_mode)) ||
        status->st_uid != ::geteuid()) {
        return false;
    }
    const mode_t wanted = S_ISDIR(status->st_mode) ? S_IRWXU : (S_IRUSR | S_IWUSR);
    if ((status->st_mode & wanted) == wanted)
        return false;
    const mode_t mode = (status->st_mode & 07777) | wanted;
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
    int error = 0;  // why it was left
};

Entered left_for(int error) {
    return Entered{Entered::left, -1, {}, error};
}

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
            return Entered{Entered::not_a_directory, -1, {}, errno};
        if (errno != EACCES)
            return left_for(errno);
        const int path_only = open(O_PATH);
        if (path_only == -1)
            return left_for(errno);
        if (restore_owner_access(path_only))
            fd = open_directory_at(path_only, ".");
        posix::close_descriptor(path_only);
        if (fd == -1)
            return left_for(EACCES);
    }
    std::optional<std::vector<Entry>> entries = read_entries(fd, buffer);
    if (!entries) {
        // Never stand in a directory that cannot be listed: ".." might not open from there.
        const int error = errno;
        posix::close_descriptor(fd);
        return left_for(error);
    }
    return Entered{Entered::entered, fd, std::move(*entries), 0};
}

std::string error_text(int error) {
    return PlatformError::from_os_code(error).display_text();
}

// One walk over the home: a removal, or a move when `moving`.
struct Walk {
    Home home;
    bool moving;
    std::vector<Level> levels;
    std::vector<char> buffer;
    std::vector<NotKept> not_kept;

    // Notes that `name` in the current directory is not kept, where the move keeps that
    // directory (below one that could not be made, its note says it all).
    void note(const std::string& name, std::string reason, bool unwritten = false) {
        if (!moving || !levels.back().kept)
            return;
        std::string path;
        for (std::size_t at = 1; at < levels.size(); ++at)
            path += levels[at].name + "/";
        not_kept.push_back(NotKept{path + name, std::move(reason), unwritten});
    }
};

// Reads the open file `from` to its end into the new file `name` of `target`.
int copy_bytes(int from, int target, const std::string& name, mode_t mode) {
    const int to = posix::retry_on_eintr([&] {
        return ::openat(target, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        (mode & S_IRWXU) | S_IRUSR | S_IWUSR);
    });
    if (to == -1)
        return errno;
    std::array<char, 64 * 1024> buffer{};
    int error = 0;
    for (;;) {
        const ssize_t count =
            posix::retry_on_eintr([&] { return ::read(from, buffer.data(), buffer.size()); });
        if (count == -1)
            error = errno;
        if (count <= 0)
            break;
        const PlatformResult<void> written =
            write_all_to_fd(to, std::string_view(buffer.data(), static_cast<std::size_t>(count)));
        if (!written) {
            error = written.error().os_code().value_or(EIO);
            break;
        }
    }
    if (::close(to) == -1 && error == 0 && errno != EINTR)
        error = errno;
    // A file cut short is no evidence: it goes, and the note says why.
    if (error != 0)
        unlink_at(target, name, 0);
    return error;
}

// Copies the regular file `name` of `level` into its twin. A file of ours that refuses its
// owner reading is opened up first, through a descriptor of that very file.
void copy_file(Walk& walk, const Level& level, const std::string& name, const struct stat& listed) {
    // O_NONBLOCK: whatever stands there now, an open never waits for a FIFO's writer.
    constexpr int read_flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int from = posix::retry_on_eintr([&] { return ::openat(level.fd, name.c_str(), read_flags); });
    int error = errno;
    if (from == -1 && error == EACCES) {
        const int path_only = posix::retry_on_eintr(
            [&] { return ::openat(level.fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); });
        if (path_only != -1) {
            if (restore_owner_access(path_only)) {
                const std::string held = "/proc/self/fd/" + std::to_string(path_only);
                from = posix::retry_on_eintr([&] { return ::open(held.c_str(), read_flags); });
                error = errno;
            }
            posix::close_descriptor(path_only);
        }
    }
    if (from == -1) {
        if (error != ENOENT)
            walk.note(name, "cannot be read: " + error_text(error));
        return;
    }
    const std::optional<struct stat> opened = status_of(from);
    if (!opened || !S_ISREG(opened->st_mode) || opened->st_ino != listed.st_ino ||
        opened->st_dev != listed.st_dev) {
        walk.note(name, "changed while it was kept");
    } else if (const int failed = copy_bytes(from, level.target_fd, name, opened->st_mode)) {
        walk.note(name, "cannot be written: " + error_text(failed), true);
    }
    posix::close_descriptor(from);
}

// Makes the symbolic link `name` of `level` anew in its twin, with the same text.
void copy_link(Walk& walk, const Level& level, const std::string& name) {
    std::vector<char> text(256);
    for (;;) {
        const ssize_t count = ::readlinkat(level.fd, name.c_str(), text.data(), text.size());
        if (count == -1) {
            if (errno != ENOENT)
                walk.note(name, "cannot be read: " + error_text(errno));
            return;
        }
        if (static_cast<std::size_t>(count) < text.size()) {
            text.resize(static_cast<std::size_t>(count));
            break;
        }
        text.resize(text.size() * 2);
    }
    text.push_back('\0');
    if (::symlinkat(text.data(), level.target_fd, name.c_str()) == -1)
        walk.note(name, "cannot be written: " + error_text(errno), true);
}

// Carries the entry `name` of the current directory, listed as no directory, into the twin
// before the walk removes it. One that turns out to be a directory is left to the walk, which
// enters it.
void keep_entry(Walk& walk, const std::string& name) {
    const Level& level = walk.levels.back();
    struct stat status {};
    if (posix::retry_on_eintr([&] {
            return ::fstatat(level.fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW);
        }) == -1) {
        return;  // vanished
    }
    if (S_ISDIR(status.st_mode))
        return;
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) {
        walk.note(name, "a device, left out");
        return;
    }
    // A hard link never follows the entry and never takes a directory.
    if (posix::retry_on_eintr([&] {
            return ::linkat(level.fd, name.c_str(), level.target_fd, name.c_str(), 0);
        }) == 0) {
        return;
    }
    const int error = errno;
    if (error == ENOENT)
        return;
    if (S_ISREG(status.st_mode)) {
        copy_file(walk, level, name, status);
    } else if (S_ISLNK(status.st_mode)) {
        copy_link(walk, level, name);
    } else {
        walk.note(name, std::string(S_ISFIFO(status.st_mode) ? "a FIFO" : "a socket") +
                            " on another file system, left out");
    }
}

// The twin of the directory `name` in the current directory's twin, made anew.
int make_twin(const Level& level, const std::string& name) {
    if (posix::retry_on_eintr([&] { return ::mkdirat(level.target_fd, name.c_str(), 0700); }) ==
        -1) {
        return -1;
    }
    return open_directory_at(level.target_fd, name.c_str());
}

std::string left_reason(int error) {
    if (error == EXDEV)
        return "another file system, left where it was";
    return "cannot be entered: " + error_text(error) + "; left where it was";
}

// Handles `levels.back().pending.back()`: removes it (carried over first when moving), or
// enters it when it is a directory. Returns whether the walk went down into it.
bool handle_next_entry(Walk& walk) {
    std::vector<Level>& levels = walk.levels;
    const Entry entry = std::move(levels.back().pending.back());
    levels.back().pending.pop_back();
    const int current = levels.back().fd;
    // Files and links go with one call; a symbolic link is removed itself.
    if (!entry.directory) {
        if (walk.moving && levels.back().kept)
            keep_entry(walk, entry.name);
        if (remove_entry_at(current, entry.name, 0) == 0)
            return false;
        if (errno != EISDIR && errno != EPERM)
            return false;  // vanished, or not ours to remove
    }
    Entered child = enter_directory(current, entry.name.c_str(), &walk.home, walk.buffer);
    if (child.outcome == Entered::not_a_directory) {
        // A link or a file stands there now: remove that instead.
        if (walk.moving && levels.back().kept)
            keep_entry(walk, entry.name);
        remove_entry_at(current, entry.name, 0);
    }
    if (child.outcome == Entered::left && child.error != ENOENT)
        walk.note(entry.name, left_reason(child.error));
    if (child.outcome != Entered::entered)
        return false;
    Level below{entry.name, child.fd, std::nullopt, std::move(child.entries),
                false,      -1,       std::nullopt};
    if (walk.moving && levels.back().kept) {
        below.target_fd = make_twin(levels.back(), entry.name);
        below.kept = below.target_fd != -1;
        if (!below.kept)
            walk.note(entry.name, "cannot be made: " + error_text(errno) + ", nor what it held",
                      true);
    }
    Level& above = levels.back();
    if (levels.size() > held_levels) {
        // Too deep to keep: let the directory above go, and know it again on the way back.
        if (!above.identity)
            above.identity = identity_of(above.fd);
        // Its twin goes too, unless the twin below could not be made: the way back to it
        // leads through the twin below.
        if (above.kept && below.kept && !above.target_identity)
            above.target_identity = identity_of(above.target_fd);
        if (!above.identity || (above.kept && below.kept && !above.target_identity)) {
            posix::close_descriptor(child.fd);
            if (below.target_fd != -1)
                posix::close_descriptor(below.target_fd);
            return false;
        }
        posix::close_descriptor(above.fd);
        above.fd = -1;
        if (above.kept && below.kept) {
            posix::close_descriptor(above.target_fd);
            above.target_fd = -1;
        }
    }
    levels.push_back(std::move(below));
    return true;
}

// Leaves the finished directory at the bottom of `levels` for the one above and removes it
// there. False when the way back up is lost: the directory above was moved meanwhile.
bool go_back_up(Walk& walk) {
    std::vector<Level>& levels = walk.levels;
    Level finished = std::move(levels.back());
    levels.pop_back();
    Level& above = levels.back();
    if (finished.target_fd != -1) {
        if (above.kept && above.target_fd == -1) {
            const int parent = open_directory_at(finished.target_fd, "..");
            if (parent != -1 && identity_of(parent) == above.target_identity) {
                above.target_fd = parent;
            } else {
                if (parent != -1)
                    posix::close_descriptor(parent);
                // The copy was moved away meanwhile: the rest is removed, not kept.
                above.kept = false;
            }
        }
        posix::close_descriptor(finished.target_fd);
    }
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

// Walks the tree at `path` to its end, removing it; with `target` the descriptor of an empty
// directory, carrying everything over into that first.
std::vector<NotKept> walk_tree(const std::string& path, int target) {
    Walk walk{Home{-1, std::nullopt}, target != -1, {}, {}, {}};
    Entered root = enter_directory(AT_FDCWD, path.c_str(), nullptr, walk.buffer);
    if (root.outcome != Entered::entered) {
        // A link or a file at the root is removed itself.
        if (root.outcome == Entered::not_a_directory) {
            posix::retry_on_eintr([&] { return ::unlink(path.c_str()); });
        } else {
            // One that cannot be listed still goes when it is empty.
            posix::retry_on_eintr([&] { return ::rmdir(path.c_str()); });
        }
        return {};
    }
    walk.home.fd = root.fd;
    Level top{path, root.fd, std::nullopt, std::move(root.entries), false, -1, std::nullopt};
    top.kept = walk.moving;
    top.target_fd = target;
    walk.levels.push_back(std::move(top));
    for (;;) {
        if (!walk.levels.back().pending.empty()) {
            handle_next_entry(walk);
            continue;
        }
        if (walk.levels.size() == 1)
            break;
        if (!go_back_up(walk)) {
            // Lost on the way up: only the descriptors still held are left to close.
            for (std::size_t at = 0; at < walk.levels.size(); ++at) {
                const Level& level = walk.levels[at];
                if (level.fd != -1)
                    posix::close_descriptor(level.fd);
                if (level.target_fd != -1 && at != 0)
                    posix::close_descriptor(level.target_fd);
            }
            walk.not_kept.push_back(
                NotKept{walk.levels.back().name, "moved away while it was kept"});
            return std::move(walk.not_kept);
        }
    }
    posix::close_descriptor(walk.levels.front().fd);
    posix::retry_on_eintr([&] { return ::rmdir(path.c_str()); });
    return std::move(walk.not_kept);
}

}  // namespace

void remove_tree(const std::string& path) {
    (void)walk_tree(path, -1);
}

MovedTree move_tree(const std::string& from, const std::string& to) {
    MovedTree moved;
    if (posix::retry_on_eintr([&] { return ::mkdir(to.c_str(), 0700); }) == -1)
        return moved;
    const int target = open_directory_at(AT_FDCWD, to.c_str());
    if (target == -1)
        return moved;
    moved.arrived = true;
    moved.not_kept = walk_tree(from, target);
    posix::close_descriptor(target);
    return moved;
}

namespace posix {

ScopedRemovalSeams::ScopedRemovalSeams(RemovalSeams seams)
    : seams_(std::move(seams)), saved_(active_seams) {
    active_seams = &seams_;
}

ScopedRemovalSeams::~ScopedRemovalSeams() {
    active_seams = saved_;
}

}  // namespace posix

}  // namespace caserun
