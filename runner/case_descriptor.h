#pragma once
// One registered case, and the table of them that a suite hands to the runner.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace caserun {

enum class ShouldPanic { none, expected };
enum class CaseKind { unit, integration, doctest };

/// One registered case; constant data built into the executable.
struct CaseDescriptor {
    std::string_view name;
    bool ignore = false;
    std::optional<std::string_view> ignore_message;
    std::string_view source_path;
    std::uint64_t start_line = 0;
    std::uint64_t start_col = 0;
    std::uint64_t end_line = 0;
    std::uint64_t end_col = 0;
    ShouldPanic should_panic = ShouldPanic::none;
    CaseKind case_kind = CaseKind::unit;
    /// The case wrapper: returns when the body passed; a failing body throws (see case_abort.h).
    void (*body)() = nullptr;
};

/// The ordered, read-only list of registered cases, ascending by name.
using TestTable = std::span<const CaseDescriptor* const>;

/// Whether the table is in ascending byte order of names with no name twice.
constexpr bool table_is_sorted(TestTable table) {
    for (std::size_t i = 1; i < table.size(); ++i) {
        if (!(table[i - 1]->name < table[i]->name))
            return false;
    }
    return true;
}

}  // namespace caserun
