#pragma once
// The report's output, chosen among the terminal writers. It has a unit of its own because it
// knows every kind of terminal, while each of them knows only the writer it implements.

#include <memory>

#include "runner/terminal/writer.h"

namespace caserun {

/// The report output for a run or a listing: a terminal writer on standard output. Its terminal
/// (escape sequences when the environment selects a description, else the console) is chosen
/// at the first colour operation, so output that is never coloured reads no description. With
/// `ansi_without_description`, the built-in ANSI description stands in when none is found.
std::unique_ptr<TerminalWriter> make_report_output(bool ansi_without_description = false);

}  // namespace caserun
