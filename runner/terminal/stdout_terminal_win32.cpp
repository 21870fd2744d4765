/*
 * Decides whether standard output is a terminal: a console mode settles it, otherwise only a pipe
 * with a pseudo-terminal's name counts.
 */
#include "base/utf16.h"
#include "runner/terminal/console_calls_win32.h"
#include "runner/terminal/pty_pipe_name.h"

namespace caserun {

bool stdout_is_terminal(ConsoleCalls& calls) {
    if (calls.has_console_mode())
        return true;
    if (!calls.is_pipe())
        return false;
    auto name = calls.file_name();
    return name && is_msys_pty_pipe_name(wide_to_utf8(*name));
}

bool stdout_is_terminal() {
    return stdout_is_terminal(*make_system_console_calls());
}

}  // namespace caserun
