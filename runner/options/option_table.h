#pragma once
// The options the runner accepts: one row each, in the order of the help text.

#include <cstddef>
#include <span>
#include <string_view>

namespace caserun {

/// A flag takes no value, an option exactly one and may be given once, a multi one value each
/// time and may be repeated.
enum class OptionKind { flag, option, multi };

/// The rows of the table, in table order; `option_table()[static_cast<size_t>(id)]` is the row.
enum class OptionId : std::size_t {
    include_ignored,
    ignored,
    force_run_in_process,
    exclude_should_panic,
    test,
    bench,
    list,
    fail_fast,
    help,
    logfile,
    no_capture,
    test_threads,
    skip,
    quiet,
    exact,
    color,
    format,
    show_output,
    unstable,
    report_time,
    ensure_time,
    shuffle,
    shuffle_seed,
    nocapture,
};

/// The number of rows.
inline constexpr std::size_t option_count = static_cast<std::size_t>(OptionId::nocapture) + 1;

/// One accepted option. Names are written without dashes; an empty name means there is none.
/// The description may span several lines (separated by "\n"); the help text lays it out.
struct OptionRow {
    OptionId id;
    std::string_view short_name;
    std::string_view long_name;
    std::string_view value_name;
    OptionKind kind;
    std::string_view description;
    /// Left out of the help text (kept only so old command lines still work).
    bool hidden = false;
};

/// Every row, in table order.
std::span<const OptionRow, option_count> option_table();

/// The row of `id`.
const OptionRow& option_row(OptionId id);

/// The row whose long name is `name` (exactly, case-sensitive), or null.
const OptionRow* find_long_option(std::string_view name);

/// The row whose short name is `name`, or null.
const OptionRow* find_short_option(std::string_view name);

}  // namespace caserun
