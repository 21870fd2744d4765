#pragma once
// Recognising the pipes that MSYS and Cygwin use for their pseudo-terminals.

#include <string_view>

namespace caserun {

/// Whether the pipe file name `name` belongs to an MSYS or Cygwin pseudo-terminal: its part
/// after the last "\" begins with "msys-" or "cygwin-" and contains "-pty".
bool is_msys_pty_pipe_name(std::string_view name);

}  // namespace caserun
