/*
 * Tries the full path first and climbs only on `NotFound`: for `a/b/c` with just `a` present, `c`
 * fails, `b` is made, then `c` is tried again.
 */
#include "scratch/file_ops.h"

namespace caserun {

PlatformResult<void> create_dir_tree(const std::string& path) {
    if (path.empty())
        return {};
    PlatformResult<void> created = create_directory(path, DirectoryAccess::shared);
    if (created)
        return {};
    if (created.error().kind() != ErrorKind::NotFound) {
        // Already there, or made meanwhile by someone else.
        if (is_directory(path))
            return {};
        return created;
    }
    const std::optional<std::string> parent = parent_path(path);
    if (!parent) {
        return err(PlatformError::fixed(ErrorKind::Uncategorized, "failed to create whole tree"));
    }
    if (PlatformResult<void> made = create_dir_tree(*parent); !made)
        return made;
    // Someone else may have made the directory since the first try, so a failure counts only if no
    // directory stands there.
    PlatformResult<void> again = create_directory(path, DirectoryAccess::shared);
    if (again || is_directory(path))
        return {};
    return again;
}

}  // namespace caserun
