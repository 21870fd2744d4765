#pragma once
// The console terminal over console calls that a test supplies.

#include <memory>

#include "runner/terminal/console_calls_win32.h"
#include "runner/terminal/console_terminal.h"

namespace caserun {

/// The console-attribute terminal on `out` with the console reached through `calls`.
std::unique_ptr<TerminalWriter> make_console_terminal(std::unique_ptr<TerminalWriter> out,
                                                      std::unique_ptr<ConsoleCalls> calls);

/// Whether standard output, as `calls` see it, counts as a terminal: a console, or a pipe of
/// an MSYS or Cygwin pseudo-terminal.
bool stdout_is_terminal(ConsoleCalls& calls);

}  // namespace caserun
