#pragma once
// The end of a console report: the output sections and the summary line, shared by the pretty
// and the terse format.

#include <span>
#include <string_view>

#include "base/platform_error.h"
#include "runner/report/formatter.h"
#include "runner/terminal/writer.h"

namespace caserun {

/// Which sections a format shows when something failed.
enum class FailureSections {
    /// "failures" when that list is not empty, then "failures (time limit exceeded)" likewise.
    non_empty_lists,
    /// "failures" always, even when empty; time-limit failures are never listed.
    failures_only,
};

/// A section titled `title`: the output blocks of the entries with output, in list order, then
/// the byte-sorted names of all entries.
PlatformResult<void> write_section(TerminalWriter& out, std::string_view title,
                                   std::span<const TalliedCase> entries);

/// The sections and the summary line of a finished run; true when nothing failed.
PlatformResult<bool> write_run_finish(TerminalWriter& out, bool use_colour,
                                      FailureSections sections, const RunTally& tally);

}  // namespace caserun
