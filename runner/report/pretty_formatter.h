#pragma once
// The default, human-readable console format: one line per case.

#include <memory>

#include "runner/report/formatter.h"
#include "runner/terminal/writer.h"

namespace caserun {

/// The pretty formatter on `out`; it keeps no state between calls.
std::unique_ptr<ReportFormatter> make_pretty_formatter(TerminalWriter& out,
                                                       const FormatterOptions& options);

}  // namespace caserun
