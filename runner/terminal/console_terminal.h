#pragma once
// Standard output's console: the console-attribute terminal, which colours through the Windows
// console's text attributes, never through bytes in the stream (elsewhere it stands in as a
// writer whose colour operations write nothing), and whether standard output is a terminal.

#include <memory>

#include "runner/terminal/writer.h"

namespace caserun {

/// A terminal writer on `out` (which must be standard output) that colours through the
/// console of standard output. Making it never fails.
std::unique_ptr<TerminalWriter> make_console_terminal(std::unique_ptr<TerminalWriter> out);

/// Whether standard output counts as a terminal for the `auto` colour choice: `isatty` on
/// POSIX; a console, or a pipe of an MSYS or Cygwin pseudo-terminal, on Windows.
bool stdout_is_terminal();

}  // namespace caserun
