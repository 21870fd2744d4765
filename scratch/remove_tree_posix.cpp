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

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "base/posix_calls_posix.h"
#include "scratch/remove_tree.h"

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

// O_NOFOLLOW refuses a symbolic link as the last component (ELOOP), O_DIRECTORY refuses
// anything else that is not a directory (ENOTDIR).
int open_directory_at(int parent, const char* name) {
    return posix::retry_on_eintr(
        [&] { return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); });
}

std::optional<Identity> identity_of(int fd) {
    struct stat status {};
    if (posix::retry_on_eintr([&] { return ::fstat(fd, &status); }) == -1)
        return std::nullopt;
    return Identity{status.st_dev, status.st_ino};
}

// The names in the directory `fd`, read whole before any is removed: removing entries while
// a listing is open may make it skip others.
std::vector<std::string> entry_names(int fd) {
    std::vector<std::string> names;
    // The listing gets a descriptor of its own: closing the stream closes that one.
    const int listing = open_directory_at(fd, ".");
    if (listing == -1)
        return names;
    DIR* stream = ::fdopendir(listing);
    if (stream == nullptr) {
        posix::close_descriptor(listing);
        return names;
    }
    while (const dirent* entry = ::readdir(stream)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        names.emplace_back(entry->d_name);
    }
    ::closedir(stream);
    return names;
}

int unlink_at(int parent, const std::string& name, int flags) {
    return posix::retry_on_eintr([&] { return ::unlinkat(parent, name.c_str(), flags); });
}

// Enters `level.pending.back()`'s directory, or removes the entry when it is not one.
// Returns the new current descriptor, or -1 when the walk stays where it is.
int handle_next_entry(int current, std::vector<Level>& levels) {
    const std::string name = std::move(levels.back().pending.back());
    levels.back().pending.pop_back();
    // Files and links go with one call; a symbolic link is removed itself.
    if (unlink_at(current, name, 0) == 0)
        return -1;
    if (errno != EISDIR && errno != EPERM)
        return -1;  // vanished, or not ours to remove
    const int child = open_directory_at(current, name.c_str());
    if (child == -1) {
        // Swapped for a link or a file since: remove that instead.
        if (errno == ELOOP || errno == ENOTDIR)
            unlink_at(current, name, 0);
        return -1;
    }
    const std::optional<Identity> identity = identity_of(child);
    if (!identity) {
        posix::close_descriptor(child);
        return -1;
    }
    levels.push_back(Level{name, *identity, entry_names(child)});
    return child;
}

}  // namespace

void remove_tree(const std::string& path) {
    int current = open_directory_at(AT_FDCWD, path.c_str());
    if (current == -1) {
        // A link or a file at the root is removed itself.
        if (errno == ELOOP || errno == ENOTDIR) {
            posix::retry_on_eintr([&] { return ::unlink(path.c_str()); });
        }
        return;
    }
    const std::optional<Identity> root = identity_of(current);
    if (!root) {
        posix::close_descriptor(current);
        return;
    }
    std::vector<Level> levels;
    levels.push_back(Level{path, *root, entry_names(current)});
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
        unlink_at(current, finished, AT_REMOVEDIR);
    }
    posix::close_descriptor(current);
    posix::retry_on_eintr([&] { return ::rmdir(path.c_str()); });
}

}  // namespace caserun
