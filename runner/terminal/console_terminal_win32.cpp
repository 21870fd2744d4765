/*
 * Colours the report by changing the console's text attribute while the text itself travels
 * through the wrapped writer. The colours found at construction are kept as the ones
 * `reset_colour` returns to, and `current_` holds what was last asked for. Terminal detection is
 * separate from the writer and needs only a `ConsoleCalls`.
 */
#include "runner/terminal/console_terminal.h"

#include <utility>

#include "base/utf16.h"
#include "runner/terminal/console_attributes.h"
#include "runner/terminal/console_terminal_win32.h"
#include "runner/terminal/pty_pipe_name.h"

namespace caserun {
namespace {

class ConsoleTerminal final : public TerminalWriter {
  public:
    ConsoleTerminal(std::unique_ptr<TerminalWriter> out, std::unique_ptr<ConsoleCalls> calls)
        : out_(std::move(out)), calls_(std::move(calls)) {
        // With no screen buffer to read, `defaults_` keeps its initial 7 on 0.
        if (auto attributes = calls_->screen_attributes()) {
            defaults_ = console_colours_of(*attributes);
        }
        // Starting from the defaults lets the first `set_foreground` keep the console's own
        // background, because `apply` sends both colours.
        current_ = defaults_;
    }

    PlatformResult<void> write(std::string_view bytes) override { return out_->write(bytes); }
    PlatformResult<void> flush() override { return out_->flush(); }
    bool is_terminal_writer() const override { return true; }

    PlatformResult<void> set_foreground(int colour) override {
        current_.foreground = colour;
        apply();
        return {};
    }

    PlatformResult<void> reset_colour() override {
        current_ = defaults_;
        apply();
        return {};
    }

  private:
    // The attribute applies to what the console receives after the change, so the bytes
    // written so far go out first. Neither a flush error nor a refused change stops the
    // report: colour is a nicety on this path.
    void apply() {
        (void)out_->flush();
        calls_->set_text_attributes(console_attribute_of(current_));
    }

    std::unique_ptr<TerminalWriter> out_;
    std::unique_ptr<ConsoleCalls> calls_;
    ConsoleColours defaults_{7, 0};
    ConsoleColours current_;
};

}  // namespace

std::unique_ptr<TerminalWriter> make_console_terminal(std::unique_ptr<TerminalWriter> out,
                                                      std::unique_ptr<ConsoleCalls> calls) {
    return std::make_unique<ConsoleTerminal>(std::move(out), std::move(calls));
}

std::unique_ptr<TerminalWriter> make_console_terminal(std::unique_ptr<TerminalWriter> out) {
    return make_console_terminal(std::move(out), make_system_console_calls());
}

bool stdout_is_terminal(ConsoleCalls& calls) {
    if (calls.has_console_mode())
        return true;
    // The name is consulted for pipes only, so a disk file called `msys-1-pty0` does not count as
    // a terminal.
    if (!calls.is_pipe())
        return false;
    auto name = calls.file_name();
    return name && is_msys_pty_pipe_name(wide_to_utf8(*name));
}

bool stdout_is_terminal() {
    // The temporary calls object lives until the end of this full expression, which covers the
    // whole check.
    return stdout_is_terminal(*make_system_console_calls());
}

}  // namespace caserun
