// POSIX has no console attributes: the stand-in keeps the "always a terminal writer" shape of
// the Windows build, and its colour operations write nothing. A terminal is what `isatty` says.

#include "runner/terminal/console_terminal.h"

#include <unistd.h>

namespace caserun {
namespace {

class ColourlessTerminal final : public TerminalWriter {
  public:
    explicit ColourlessTerminal(std::unique_ptr<TerminalWriter> out) : out_(std::move(out)) {}

    PlatformResult<void> write(std::string_view bytes) override { return out_->write(bytes); }
    PlatformResult<void> flush() override { return out_->flush(); }
    bool is_terminal_writer() const override { return true; }
    PlatformResult<void> set_foreground(int) override { return {}; }
    PlatformResult<void> reset_colour() override { return {}; }

  private:
    std::unique_ptr<TerminalWriter> out_;
};

}  // namespace

std::unique_ptr<TerminalWriter> make_console_terminal(std::unique_ptr<TerminalWriter> out) {
    return std::make_unique<ColourlessTerminal>(std::move(out));
}

bool stdout_is_terminal() {
    return ::isatty(STDOUT_FILENO) == 1;
}

}  // namespace caserun
