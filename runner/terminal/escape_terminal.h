#pragma once
// The terminal writer that colours by writing the escape sequences of a terminal-capability
// description.

#include <cstdint>
#include <memory>

#include "runner/terminal/terminfo_file.h"
#include "runner/terminal/writer.h"

namespace caserun {

/// The number of colours `description` offers: its "colors" number when it has both "setaf"
/// and "setab", else 0.
std::int32_t colour_count_of(const TerminfoDescription& description);

/// A terminal writer that passes bytes to `out` and writes the expanded "setaf" string for
/// `set_foreground` and the first of "sgr0", "sgr", "op" for `reset_colour`.
std::unique_ptr<TerminalWriter> make_escape_terminal(std::unique_ptr<TerminalWriter> out,
                                                     TerminfoDescription description);

}  // namespace caserun
