#pragma once
// The formats meant for other programs: JSON event lines and the JUnit document.

#include <memory>

#include "runner/report/formatter.h"
#include "runner/terminal/writer.h"

namespace caserun {

/// One JSON object per line for every step of a run or a listing.
std::unique_ptr<ReportFormatter> make_json_formatter(TerminalWriter& out);

/// A single JUnit XML document at the end of a run (runs only).
std::unique_ptr<ReportFormatter> make_junit_formatter(TerminalWriter& out);

}  // namespace caserun
