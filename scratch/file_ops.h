#pragma once
// Directory and file writing used by the scratch-home fixture. Errors carry no path.

#include <string>
#include <string_view>

#include "base/path_text.h"
#include "base/platform_error.h"

namespace caserun {

/// Makes the directory `path` and every missing parent; an existing directory is fine. A
/// file standing at `path` gives kind `AlreadyExists`; a path whose root is missing gives
/// `Uncategorized` "failed to create whole tree".
PlatformResult<void> create_dir_tree(const std::string& path);

/// Makes the file `path` hold exactly `bytes` (created, or cut to nothing and rewritten; an
/// existing file keeps its attributes). No parent is made.
PlatformResult<void> write_file(const std::string& path, std::string_view bytes);

/// Who may use a directory made by `create_directory`.
enum class DirectoryAccess {
    /// POSIX mode 0777 less the umask; Windows default security.
    shared,
    /// POSIX mode 0700; Windows default security.
    owner_only,
};

/// Makes the one directory `path`; its parent must exist.
PlatformResult<void> create_directory(const std::string& path, DirectoryAccess access);

/// Creates the new file `path` holding `bytes`, open to its owner only (POSIX mode 0600, or
/// 0700 for an `executable` one); an existing entry is an error, never replaced, and a link
/// standing there is never followed.
PlatformResult<void> write_new_file(const std::string& path, std::string_view bytes,
                                    bool executable);

/// Whether `path` names an existing directory, links followed.
bool is_directory(const std::string& path);

}  // namespace caserun
