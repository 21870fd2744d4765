/*
 * Writes one fragment and flushes it, with or without colour around it. Each step runs only if the
 * one before succeeded, and the first error is returned.
 */
#include "runner/report/console_writes.h"

namespace caserun {

PlatformResult<void> write_plain(TerminalWriter& out, std::string_view text) {
    if (auto written = out.write(text); !written)
        return written;
    return out.flush();
}

PlatformResult<void> write_coloured(TerminalWriter& out, bool use_colour, std::string_view word,
                                    int colour) {
    // Colour calls are skipped entirely for a writer that is not a terminal writer, even when
    // colour is wanted.
    if (!use_colour || !out.is_terminal_writer())
        return write_plain(out, word);
    if (auto set = out.set_foreground(colour); !set)
        return set;
    if (auto written = out.write(word); !written)
        return written;
    if (auto reset = out.reset_colour(); !reset)
        return reset;
    return out.flush();
}

}  // namespace caserun
