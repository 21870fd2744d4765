// Both platforms make the same choice: an escape-sequence terminal when the environment
// selects a description, else the console-attribute terminal (on POSIX its colourless stand-in),
// so the report output is always a terminal writer.

#include "runner/terminal/console_terminal.h"
#include "runner/terminal/escape_terminal.h"
#include "runner/terminal/terminfo_search.h"
#include "runner/terminal/writer.h"

namespace caserun {

std::unique_ptr<TerminalWriter> make_report_output() {
    auto description = find_terminfo_description(read_terminfo_environment());
    if (description) {
        return make_escape_terminal(make_plain_stdout_writer(), std::move(*description));
    }
    return make_console_terminal(make_plain_stdout_writer());
}

}  // namespace caserun
