#pragma once
// Splits the process arguments into options of the option table and name filters.

#include <array>
#include <string>
#include <vector>

#include "base/result.h"
#include "runner/options/option_table.h"

namespace caserun {

/// What the command line holds: for each row of the option table, one entry per occurrence
/// (the value, or an empty text for a flag), and the filters in the order given.
struct ScannedArguments {
    std::array<std::vector<std::string>, option_count> occurrences;
    std::vector<std::string> filters;

    /// Whether the option was given at all.
    bool has(OptionId id) const { return !occurrences[static_cast<std::size_t>(id)].empty(); }
    /// The value of an option given once, or null when it was not given.
    const std::string* value(OptionId id) const {
        const auto& given = occurrences[static_cast<std::size_t>(id)];
        return given.empty() ? nullptr : &given.front();
    }
    /// Every value of a multi, in order.
    const std::vector<std::string>& values(OptionId id) const {
        return occurrences[static_cast<std::size_t>(id)];
    }
};

/// Scans `args` (the program path first; it is skipped) from left to right, then checks for
/// flags and options given more than once, in table order. The error is the text the run loop
/// shows after "error: ". Every argument scanned must be valid UTF-8: on Windows an argument
/// with an unpaired surrogate arrives as WTF-8 and is refused the same way.
Result<ScannedArguments, std::string> scan_arguments(const std::vector<std::string>& args);

}  // namespace caserun
