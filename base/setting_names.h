#pragma once
// The one list of the environment variables named `CASERUN_...` that the suite reads, wherever
// they are read, and the warning for such a variable that is none of them. A misspelled setting
// would otherwise change nothing without a word: the suite would test the bundled `vorn` and
// pass.

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace caserun {

/// The prefix every variable of ours starts with.
inline constexpr std::string_view setting_prefix = "CASERUN_";

/// Every `CASERUN_` variable the suite reads. `CASERUN_BIN_vorn` is the only tool-path variable,
/// since the suite starts no other tool; the last two are read by the project's own tests, which
/// run beside the suite in the same environment.
std::span<const std::string_view> setting_names();

/// The warning line, line end included, for each variable of `variables` (in their order) whose
/// name starts with `CASERUN_`, whose value is not empty and which is none of `setting_names`:
/// it names the variable and the setting nearest to it (by edit distance, letter case aside;
/// `CASERUN_BIN_vorn` for every `CASERUN_BIN_` name). With `names_ignore_case` (Windows) a name
/// is ours in any letter case; otherwise only `CASERUN_BIN_vorn` is, as the tool lookup takes it.
std::vector<std::string> unknown_setting_warnings(
    const std::vector<std::pair<std::string, std::string>>& variables, bool names_ignore_case);

/// The edit distance of `a` and `b` with ASCII letter case ignored: insertions, deletions,
/// substitutions and transpositions of neighbours, each 1.
std::size_t setting_name_distance(std::string_view a, std::string_view b);

}  // namespace caserun
