#pragma once
// Removing a directory with everything in it, never leaving it through a link.

#include <string>

namespace caserun {

/// Removes `path` and everything below it, depth first. A link (symbolic link, junction)
/// met inside is removed itself and what it points to is left alone; read-only files and
/// directories are removed too; entries that vanish meanwhile are skipped. POSIX: a
/// directory of the caller's that refuses listing or deletion gets its owner's access back
/// first; another file system or a mount inside is left in place with all it holds.
/// Failures are ignored: whatever cannot be removed stays.
void remove_tree(const std::string& path);

}  // namespace caserun
