#pragma once
// The report's output: bytes to standard output, with colour operations when the output is a
// terminal writer.

#include <memory>
#include <string_view>

#include "base/platform_error.h"

namespace caserun {

class TerminalWriter {
  public:
    virtual ~TerminalWriter() = default;

    /// Writes all of `bytes` (no flush).
    virtual PlatformResult<void> write(std::string_view bytes) = 0;
    virtual PlatformResult<void> flush() = 0;
    /// Whether this is a terminal writer, that is whether colour operations mean anything.
    virtual bool is_terminal_writer() const = 0;
    /// Colour numbers of the 8-colour palette; 8 to 15 are the bright forms.
    virtual PlatformResult<void> set_foreground(int colour) = 0;
    virtual PlatformResult<void> reset_colour() = 0;
};

/// A writer on standard output without colour operations.
std::unique_ptr<TerminalWriter> make_plain_stdout_writer();

}  // namespace caserun
