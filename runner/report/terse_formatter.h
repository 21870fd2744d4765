#pragma once
// The compact console format: one character per passing or ignored case, a line per failure.

#include <memory>

#include "runner/report/formatter.h"
#include "runner/terminal/writer.h"

namespace caserun {

/// The terse formatter on `out`; execution times are never shown.
std::unique_ptr<ReportFormatter> make_terse_formatter(TerminalWriter& out,
                                                      const FormatterOptions& options);

}  // namespace caserun
