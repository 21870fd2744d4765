#pragma once
// The fixed-message errors with which a tool start is refused before anything is created.

#include "base/nul_byte_error.h"
#include "base/platform_error.h"

namespace caserun {

/// InvalidInput "program path has no file name": an empty program, or one ending in a separator.
PlatformError no_file_name_error();

/// NotFound "program not found": a bare program name that no searched directory holds.
PlatformError program_not_found_error();

}  // namespace caserun
