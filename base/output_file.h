#pragma once
// Files the runner writes for the people and engines that watch a run.

#include <string>

#include "base/platform_error.h"

namespace caserun {

/// Creates `path` when missing, else sets its modification time to now.
PlatformResult<void> touch_file(const std::string& path);

/// Removes the file `path`; a missing file is no error.
PlatformResult<void> remove_file(const std::string& path);

}  // namespace caserun
