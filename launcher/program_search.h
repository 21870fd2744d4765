#pragma once
// Which file a tool start runs: the program text of a description turned into a path.

#include <string>
#include <string_view>

#include "base/platform_error.h"
#include "launcher/environment_block.h"

namespace caserun {

/// The path to start for `program`. An empty program, or one ending in a separator, is
/// refused with "program path has no file name"; a bare name is searched for on the PATH of
/// `overrides` if it sets one, else on the suite's own (Windows first adds `.exe` and also
/// looks beside the suite and in the system folders), and refused with "program not found"
/// when no directory holds it. A program with a directory part is used as it is (Windows:
/// with `.exe` appended when only that file exists).
PlatformResult<std::string> resolve_program(std::string_view program,
                                            const EnvironmentOverrides& overrides);

}  // namespace caserun
