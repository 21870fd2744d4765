#pragma once
// A case's home as one tree: removed when the case ends, or moved into a failed case's
// evidence. Both go through the same walk, so whatever the removal can reach, the move keeps,
// and neither ever leaves the home through a link or into another file system.

#include <string>
#include <vector>

namespace caserun {

/// Removes `path` and everything below it, depth first. A link (symbolic link, junction)
/// met inside is removed itself and what it points to is left alone; read-only files and
/// directories are removed too; entries that vanish meanwhile are skipped. POSIX: a
/// directory of the caller's that refuses listing or deletion gets its owner's access back
/// first; another file system or a mount inside is left in place with all it holds.
/// Failures are ignored: whatever cannot be removed stays.
void remove_tree(const std::string& path);

/// An entry of a moved tree that did not arrive: its path below the tree's root ("/"
/// between names) and why.
struct NotKept {
    std::string path;
    std::string reason;
    /// It was reached but could not be written where it was to go (a full file system, one
    /// that refuses us).
    bool unwritten = false;
};

/// What `move_tree` did.
struct MovedTree {
    /// Whether `to` was made; everything kept lies below it.
    bool arrived = false;
    /// Each entry that was not carried over, in the order the walk met it.
    std::vector<NotKept> not_kept;
};

/// Moves the directory `from` to the new name `to` (whose parent exists): walks `from` as
/// `remove_tree` does and carries every entry it reaches over before removing it, so that
/// `from` is gone as after `remove_tree`. Directories are made anew (owner-only); files, links
/// and FIFOs are moved as they are where one file system holds both, else regular files are
/// copied and links made anew (POSIX), never followed. What stays where it was (another file
/// system, a directory that refuses us) and what is left out (devices; sockets and FIFOs
/// across file systems; a file that could not be written) is listed in `not_kept`.
MovedTree move_tree(const std::string& from, const std::string& to);

}  // namespace caserun
