// The report output over standard output. Both platforms make the same choice: an
// escape-sequence terminal when the environment selects a description, else the
// console-attribute terminal (on POSIX its colourless stand-in), so the report output is always
// a terminal writer. The choice waits for the first colour operation.

#include "runner/terminal/report_output.h"

#include <optional>
#include <utility>

#include "runner/terminal/console_terminal.h"
#include "runner/terminal/escape_terminal.h"
#include "runner/terminal/terminfo_search.h"

namespace caserun {
namespace {

// Chooses its terminal only when a colour operation first asks for one, so that a report that
// never colours (a listing, a plain run) reads no description file.
class DeferredTerminal final : public TerminalWriter {
  public:
    explicit DeferredTerminal(ReportEscapes escapes) : escapes_(escapes) {}

    PlatformResult<void> write(std::string_view bytes) override { return current().write(bytes); }
    PlatformResult<void> flush() override { return current().flush(); }
    bool is_terminal_writer() const override { return true; }
    PlatformResult<void> set_foreground(int colour) override {
        return chosen().set_foreground(colour);
    }
    PlatformResult<void> reset_colour() override { return chosen().reset_colour(); }

  private:
    TerminalWriter& current() { return chosen_ ? *chosen_ : *plain_; }

    TerminalWriter& chosen() {
        if (!chosen_) {
            std::optional<TerminfoDescription> description;
            if (escapes_ == ReportEscapes::ansi)
                description = ansi_description();
            else
                description = find_terminfo_description(read_terminfo_environment());
            // Colour forced in a CI job, whose log viewer reads ANSI sequences, usually comes
            // without `TERM`.
            if (!description && escapes_ == ReportEscapes::described_or_ansi)
                description = ansi_description();
            chosen_ = description ? make_escape_terminal(make_plain_stdout_writer(),
                                                         std::move(*description))
                                  : make_console_terminal(make_plain_stdout_writer());
        }
        return *chosen_;
    }

    ReportEscapes escapes_;
    const std::unique_ptr<TerminalWriter> plain_ = make_plain_stdout_writer();
    std::unique_ptr<TerminalWriter> chosen_;
};

}  // namespace

std::unique_ptr<TerminalWriter> make_report_output(ReportEscapes escapes) {
    return std::make_unique<DeferredTerminal>(escapes);
}

ReportEscapes report_escapes(bool forced, bool stdout_terminal) {
    if (!forced)
        return ReportEscapes::described;
    return stdout_terminal ? ReportEscapes::described_or_ansi : ReportEscapes::ansi;
}

}  // namespace caserun
