#pragma once
// The report's output, chosen among the terminal writers. It has a unit of its own because it
// knows every kind of terminal, while each of them knows only the writer it implements.

#include <memory>

#include "runner/terminal/writer.h"

namespace caserun {

/// Where the report output's escape sequences come from.
enum class ReportEscapes {
    /// The description the environment selects; without one, the console.
    described,
    /// Colour forced on a terminal: its description, else the built-in ANSI one.
    described_or_ansi,
    /// Colour forced off a terminal, as in a CI job's log: the built-in ANSI description
    /// whatever `TERM` names. Log viewers read plain SGR sequences and show the rest of a
    /// terminal's controls (such as the character-set switch in xterm's `sgr0`) as text.
    ansi,
};

/// The report output for a run or a listing: a terminal writer on standard output. Its terminal
/// (escape sequences as `escapes` says, else the console) is chosen at the first colour
/// operation, so output that is never coloured reads no description.
std::unique_ptr<TerminalWriter> make_report_output(
    ReportEscapes escapes = ReportEscapes::described);

/// The escapes of a run's report: `described` unless colour is forced (`forced`), then
/// `described_or_ansi` on a terminal (`stdout_terminal`) and `ansi` off one.
ReportEscapes report_escapes(bool forced, bool stdout_terminal);

}  // namespace caserun
