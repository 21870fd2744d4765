#pragma once
// A failed case's home kept for the developer instead of removed: moved into the evidence
// folder an engine or the user names, beside the files that describe its last tool run.

#include <string>
#include <string_view>

#include "base/platform_error.h"

namespace caserun {

/// When an evidence folder is asked for (`evidence_directory()`), moves `home` to
/// "<evidence>/<case name>/home" (a suffix "-2", "-3", ... when that folder exists), writes the
/// files of the case's last tool run beside it, and returns true: the home is gone from where
/// it was. False when nothing is asked for or no folder could be made; the caller then
/// removes the home as usual.
bool keep_as_evidence(const std::string& home);

/// Moves the directory `from` to the new name `to` (whose parent exists) without following a
/// link or entering another file system: renamed where one rename can do it, else its
/// directories and regular files on the home's own file system copied (links, devices and
/// mounts left out) and then removed as `remove_tree` removes. False when nothing arrived.
bool move_tree(const std::string& from, const std::string& to);

/// Creates the new file `path` holding `bytes`, open to its owner only (POSIX mode 0600, or
/// 0700 for an `executable` one); an existing entry is an error, never replaced.
PlatformResult<void> write_new_file(const std::string& path, std::string_view bytes,
                                    bool executable);

}  // namespace caserun
