#pragma once
// The two writing primitives of the console formats: every fragment is flushed at once.

#include <string_view>

#include "base/platform_error.h"
#include "runner/terminal/writer.h"

namespace caserun {

/// Palette numbers of the colours the console report uses.
inline constexpr int colour_red = 1;
inline constexpr int colour_green = 2;
inline constexpr int colour_yellow = 3;

/// Writes `text`, then flushes.
PlatformResult<void> write_plain(TerminalWriter& out, std::string_view text);

/// Writes `word` in `colour` when `use_colour` is set and `out` is a terminal writer
/// (`set_foreground`, the word, `reset_colour`, flush); otherwise as a plain write.
PlatformResult<void> write_coloured(TerminalWriter& out, bool use_colour, std::string_view word,
                                    int colour);

}  // namespace caserun
