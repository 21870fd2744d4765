#pragma once
// The error a NUL byte gives where text goes to the operating system: no call can carry it.

#include "base/platform_error.h"

namespace caserun {

/// InvalidInput "nul byte found in provided data": a NUL in a program, an argument or an
/// environment name or value.
PlatformError nul_byte_error();

}  // namespace caserun
