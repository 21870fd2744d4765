#pragma once
// A terminal-capability description and the reader of its compiled file form.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace caserun {

/// One terminal's capabilities by name. Absent and cancelled capabilities are left out.
struct TerminfoDescription {
    /// The names of the terminal, as the file lists them separated by "|".
    std::vector<std::string> names;
    /// The boolean capabilities that are true.
    std::set<std::string, std::less<>> booleans;
    /// The number capabilities by name.
    std::map<std::string, std::int32_t, std::less<>> numbers;
    /// The string capabilities by name, as stored: parameters and delays are not expanded.
    std::map<std::string, std::string, std::less<>> strings;

    /// The string capability `name`, when present.
    const std::string* string(std::string_view name) const;
    /// The number capability `name`, when present.
    std::optional<std::int32_t> number(std::string_view name) const;
};

/// Reads a compiled file, in the 16-bit (magic 0432) or the 32-bit number format (magic 01036),
/// with its extended capabilities. A malformed or truncated file gives nothing.
std::optional<TerminfoDescription> parse_terminfo(std::string_view bytes);

}  // namespace caserun
