#pragma once
// The text that `-h` and `--help` print.

#include <optional>
#include <string>
#include <string_view>

#include "runner/options/option_table.h"

namespace caserun {

/// Descriptions are filled into rows of at most this many characters...
inline constexpr std::size_t help_description_width = 54;
/// ...which start in this column; a longer option item ends its line first.
inline constexpr std::size_t help_item_width = 24;

/// One option's entry of the help text, without the final line end: the option item, padded
/// to `help_item_width`, then the description filled greedily into rows.
std::string help_item(const OptionRow& row);

/// The whole help text. The usage line shows `program_path` as it was passed, or "..." when
/// there were no arguments at all. A program path that is not valid UTF-8 is shown with each
/// ill-formed part replaced by U+FFFD, so the help stays text.
std::string help_text(std::optional<std::string_view> program_path);

}  // namespace caserun
