// Removal relative to directory descriptors: every entry is reached through the descriptor
// of the directory that was opened, checked and entered, never through a path that someone
// could change meanwhile, and nothing is opened through a symbolic link.
//
// The walk is iterative and holds at most three descriptors, however deep the tree: it keeps
// only the descriptor of the directory it is in, plus the name and identity (device, inode)
// of every directory on the way down. Going back up opens ".." of the current directory and
// goes on only when that is the directory recorded on the way down; if a directory was moved
// away meanwhile the walk stops there and leaves the rest. Re-opening from the root along the
// recorded names would instead resolve each name again, and a name swapped for a link on the
// way would lead elsewhere; ".." can never be a link.
//
// The walk stays on the home's file system: a directory of another device, or the root of a
// mount of the same one (a bind mount), is left where it is, with all it holds; removing
// the mount point then fails, and that is left too.
//
// Tools leave directories that refuse their own owner listing or deletion (read-only caches,
// mode 000). Where such a directory is ours, the walk gives the owner read, write and search
// back, through a descriptor of that very directory, and tries again; directories of other
// users are never changed.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/fd_posix.h"
#include "scratch/remove_tree.h"
#include "scratch/remove_tree_posix.h"

namespace caserun {

namespace {

struct Identity {
    dev_t device;
    ino_t inode;
    bool operator==(const Identity&) const = default;
};

// One directory on the way down from the root.
struct Level {
    std::string name;  // its name in the directory above
    Identity identity;
    std::vector<std::string> pending;  // entries not handled yet
};

// O_NOFOLLOW refuses a symbolic link as the last component (ELOOP; with O_PATH, O_DIRECTORY
// then refuses it as ENOTDIR), O_DIRECTORY refuses anything else that is not a directory.
int open_directory_at(int parent, const char* name, int access = O_RDONLY) {
    return posix::retry_on_eintr(
        [&] { return ::openat(parent, name, access | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); });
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

// The names in the directory `fd`, read whole before any is removed: removing entries while
// a listing is open may make it skip others. Nothing when the directory cannot be listed.
std::optional<std::vector<std::string>> read_entry_names(int fd) {
    // The listing gets a descriptor of its own: closing the stream closes that one.
    const int listing = open_directory_at(fd, ".");
    if (listing == -1)
        return std::nullopt;
    DIR* stream = ::fdopendir(listing);
    if (stream == nullptr) {
        posix::close_descriptor(listing);
        return std::nullopt;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(stream)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        names.emplace_back(entry->d_name);
    }
    ::closedir(stream);
    return names;
}

std::optional<std::vector<std::string>> entry_names(int fd) {
    std::optional<std::vector<std::string>> names = read_entry_names(fd);
    if (!names && errno == EACCES && restore_owner_access(fd))
        names = read_entry_names(fd);
    return names;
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

// A directory the walk may enter: its descriptor, identity and entries.
struct Entered {
    enum Outcome {
        entered,
        not_a_directory,  // a link or a file stands there
        left,             // stays where it is
    };
    Outcome outcome = left;
    int fd = -1;
    Identity identity{};
    std::vector<std::string> names;
};

// Whether the walk stays out of the opened directory `fd`: it lies on another device than
// the home, or is the root of a mount. The home itself (`home` null) is always entered.
bool is_beyond_home(int fd, const Identity* home) {
    if (home == nullptr)
        return false;
    const std::optional<Identity> identity = identity_of(fd);
    return !identity || identity->device != home->device || posix::is_mount_root(fd);
}

// Opens the directory `name` in `parent` and lists it. A directory that shuts its owner out
// is opened by path only (O_PATH, which needs no access to it), checked, opened up when it
// is ours, and then opened through that descriptor, so the name is not resolved again.
Entered enter_directory(int parent, const char* name, const Identity* home) {
    int fd = open_directory_at(parent, name);
    if (fd == -1) {
        if (errno == ELOOP || errno == ENOTDIR)
            return Entered{Entered::not_a_directory, -1, {}, {}};
        if (errno != EACCES)
            return Entered{};
        const int path_only = open_directory_at(parent, name, O_PATH);
        if (path_only == -1)
            return Entered{};
        if (!is_beyond_home(path_only, home) && restore_owner_access(path_only))
            fd = open_directory_at(path_only, ".");
        posix::close_descriptor(path_only);
        if (fd == -1)
            return Entered{};
    }
    const std::optional<Identity> identity = identity_of(fd);
    if (!identity || is_beyond_home(fd, home)) {
        posix::close_descriptor(fd);
        return Entered{};
    }
    std::optional<std::vector<std::string>> names = entry_names(fd);
    if (!names) {
        // Never stand in a directory that cannot be listed: ".." might not open from there.
        posix::close_descriptor(fd);
        return Entered{};
    }
    return Entered{Entered::entered, fd, *identity, std::move(*names)};
}

// Enters `level.pending.back()`'s directory, or removes the entry when it is not one.
// Returns the new current descriptor, or -1 when the walk stays where it is.
int handle_next_entry(int current, std::vector<Level>& levels) {
    const std::string name = std::move(levels.back().pending.back());
    levels.back().pending.pop_back();
    // Files and links go with one call; a symbolic link is removed itself.
    if (remove_entry_at(current, name, 0) == 0)
        return -1;
    if (errno != EISDIR && errno != EPERM)
        return -1;  // vanished, or not ours to remove
    Entered child = enter_directory(current, name.c_str(), &levels.front().identity);
    if (child.outcome == Entered::not_a_directory) {
        // Swapped for a link or a file since: remove that instead.
        remove_entry_at(current, name, 0);
    }
    if (child.outcome != Entered::entered)
        return -1;
    levels.push_back(Level{name, child.identity, std::move(child.names)});
    return child.fd;
}

}  // namespace

void remove_tree(const std::string& path) {
    Entered root = enter_directory(AT_FDCWD, path.c_str(), nullptr);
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
    int current = root.fd;
    std::vector<Level> levels;
    levels.push_back(Level{path, root.identity, std::move(root.names)});
    for (;;) {
        if (!levels.back().pending.empty()) {
            const int child = handle_next_entry(current, levels);
            if (child != -1) {
                posix::close_descriptor(current);
                current = child;
            }
            continue;
        }
        if (levels.size() == 1)
            break;
        const int parent = open_directory_at(current, "..");
        posix::close_descriptor(current);
        const std::string finished = std::move(levels.back().name);
        levels.pop_back();
        if (parent == -1)
            return;
        if (identity_of(parent) != levels.back().identity) {
            posix::close_descriptor(parent);
            return;
        }
        current = parent;
        remove_entry_at(current, finished, AT_REMOVEDIR);
    }
    posix::close_descriptor(current);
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

}  // namespace posix

}  // namespace caserun
