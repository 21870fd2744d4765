#pragma once
// Directory and file writing used by the scratch-home fixture.

#include <string>
#include <string_view>

#include "launcher/platform_error.h"

namespace caserun {

/// Joins `name` onto `base` with the platform separator (`\` on Windows, `/` on POSIX).
std::string join_path(std::string_view base, std::string_view name);

/// Makes the directory `path` and every missing parent; an existing directory is fine.
PlatformResult<void> create_dir_tree(const std::string& path);

/// Makes the file `path` hold exactly `bytes` (created, or replaced whole). No parent is made.
PlatformResult<void> write_file(const std::string& path, std::string_view bytes);

}  // namespace caserun
