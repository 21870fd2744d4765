// The copy that stands in for a rename across file systems walks as the removal does: every
// entry is opened relative to the descriptor of its directory and never through a symbolic
// link, and a directory of another device or the root of a mount is not entered.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/fd_posix.h"
#include "base/write_all_posix.h"
#include "scratch/evidence_folder.h"
#include "scratch/remove_tree.h"
#include "scratch/remove_tree_posix.h"

namespace caserun {
namespace {

// Deeper levels are left out of the copy: each level holds two descriptors while it is copied.
constexpr int copy_depth_limit = 128;

int open_at(int parent, const char* name, int flags, mode_t mode = 0) {
    return posix::retry_on_eintr(
        [&] { return ::openat(parent, name, flags | O_NOFOLLOW | O_CLOEXEC, mode); });
}

std::vector<std::string> names_in(int fd) {
    std::vector<std::string> names;
    const int listing = open_at(fd, ".", O_RDONLY | O_DIRECTORY);
    if (listing == -1)
        return names;
    DIR* stream = ::fdopendir(listing);
    if (stream == nullptr) {
        posix::close_descriptor(listing);
        return names;
    }
    while (const dirent* entry = ::readdir(stream)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    ::closedir(stream);
    return names;
}

void copy_file_at(int from_parent, const char* name, int to_parent) {
    // O_NONBLOCK: a FIFO must not hold the copy; only regular files are read.
    const int from = open_at(from_parent, name, O_RDONLY | O_NONBLOCK);
    if (from == -1)
        return;
    struct stat status {};
    if (::fstat(from, &status) != 0 || !S_ISREG(status.st_mode)) {
        posix::close_descriptor(from);
        return;
    }
    const int to =
        open_at(to_parent, name, O_WRONLY | O_CREAT | O_EXCL, (status.st_mode & 0700) | 0600);
    if (to != -1) {
        char buffer[65536];
        for (;;) {
            const ssize_t count =
                posix::retry_on_eintr([&] { return ::read(from, buffer, sizeof buffer); });
            if (count <= 0)
                break;
            if (!write_all_to_fd(to, std::string_view(buffer, static_cast<std::size_t>(count))))
                break;
        }
        posix::close_descriptor(to);
    }
    posix::close_descriptor(from);
}

void copy_directory(int from, int to, dev_t device, int depth) {
    for (const std::string& name : names_in(from)) {
        const int child = open_at(from, name.c_str(), O_RDONLY | O_DIRECTORY);
        if (child == -1) {
            if (errno == ENOTDIR)
                copy_file_at(from, name.c_str(), to);
            continue;  // a link, or a directory that refuses us
        }
        struct stat status {};
        if (::fstat(child, &status) == 0 && status.st_dev == device &&
            !posix::is_mount_root(child) && depth < copy_depth_limit &&
            posix::retry_on_eintr([&] { return ::mkdirat(to, name.c_str(), 0700); }) == 0) {
            const int made = open_at(to, name.c_str(), O_RDONLY | O_DIRECTORY);
            if (made != -1) {
                copy_directory(child, made, device, depth + 1);
                posix::close_descriptor(made);
            }
        }
        posix::close_descriptor(child);
    }
}

// Whether every directory below `fd` lies on `device` and none is a mount root. A rename
// would carry a mount along, and what reads the evidence later would walk into it. Too deep
// a tree counts as not known to stay.
bool stays_on_device(int fd, dev_t device, int depth) {
    if (depth >= copy_depth_limit)
        return false;
    for (const std::string& name : names_in(fd)) {
        const int child = open_at(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        if (child == -1) {
            if (errno == ENOTDIR || errno == ELOOP)
                continue;
            return false;  // a directory we cannot look into may hold anything
        }
        struct stat status {};
        const bool stays = ::fstat(child, &status) == 0 && status.st_dev == device &&
                           !posix::is_mount_root(child) &&
                           stays_on_device(child, device, depth + 1);
        posix::close_descriptor(child);
        if (!stays)
            return false;
    }
    return true;
}

}  // namespace

bool move_tree(const std::string& from, const std::string& to) {
    const int source = open_at(AT_FDCWD, from.c_str(), O_RDONLY | O_DIRECTORY);
    if (source == -1)
        return false;
    struct stat status {};
    if (::fstat(source, &status) != 0) {
        posix::close_descriptor(source);
        return false;
    }
    if (stays_on_device(source, status.st_dev, 0) &&
        posix::retry_on_eintr([&] { return ::rename(from.c_str(), to.c_str()); }) == 0) {
        posix::close_descriptor(source);
        return true;
    }
    bool copied = false;
    if (posix::retry_on_eintr([&] { return ::mkdir(to.c_str(), 0700); }) == 0) {
        const int target = open_at(AT_FDCWD, to.c_str(), O_RDONLY | O_DIRECTORY);
        if (target != -1) {
            copy_directory(source, target, status.st_dev, 0);
            posix::close_descriptor(target);
            copied = true;
        }
    }
    posix::close_descriptor(source);
    if (copied)
        remove_tree(from);
    return copied;
}

PlatformResult<void> write_new_file(const std::string& path, std::string_view bytes,
                                    bool executable) {
    const int fd = posix::retry_on_eintr([&] {
        return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      executable ? 0700 : 0600);
    });
    if (fd == -1)
        return err(PlatformError::last_os_error());
    PlatformResult<void> written = write_all_to_fd(fd, bytes);
    posix::close_descriptor(fd);
    return written;
}

}  // namespace caserun
