#pragma once
// The console-attribute terminal: colour through the Windows console's text attributes, never
// through bytes in the stream. Elsewhere it stands in as a writer whose colour operations
// write nothing.

#include <memory>

#include "runner/terminal/writer.h"

namespace caserun {

/// A terminal writer on `out` (which must be standard output) that colours through the
/// console of standard output. Making it never fails.
std::unique_ptr<TerminalWriter> make_console_terminal(std::unique_ptr<TerminalWriter> out);

}  // namespace caserun
