/*
 * Picks out the environment variables that carry the prefix but match no known name, and words a
 * warning for each with the closest known one. `unknown_setting_warnings` drives it: `is_ours`
 * settles whether a name is known, and only a name that fails there is ranked against the table
 * through `setting_name_distance`. The table is constant, so no state passes from one call to the
 * next.
 */
#include "base/setting_names.h"

#include <algorithm>
#include <array>

namespace caserun {

namespace {

constexpr std::string_view tool_path_prefix = "CASERUN_BIN_";
constexpr std::string_view tool_path_variable = "CASERUN_BIN_vorn";

constexpr auto names = std::to_array<std::string_view>({
    // The tool and how it is started.
    tool_path_variable,
    "CASERUN_TARGET_X86_64_W64_MINGW32_WRAPPER",
    "CASERUN_TARGET_X86_64_LINUX_GNU_WRAPPER",
    // The run's options.
    "CASERUN_UNSTABLE",
    "CASERUN_NO_CAPTURE",
    "CASERUN_SHUFFLE",
    "CASERUN_SHUFFLE_SEED",
    "CASERUN_UNIT_TIME",
    "CASERUN_INTEGRATION_TIME",
    "CASERUN_DOCTEST_TIME",
    "CASERUN_TEST_THREADS",
    "CASERUN_MIN_STACK",
    "CASERUN_BACKTRACE",
    "CASERUN_PRINT_VERSION",
    // What CI machines and test engines set.
    "CASERUN_TOTAL_SHARDS",
    "CASERUN_SHARD_INDEX",
    "CASERUN_JUNIT_FILE",
    "CASERUN_JUNIT_SUITE",
    "CASERUN_JUNIT_LOCATIONS",
    "CASERUN_TOOL_TIMEOUT",
    "CASERUN_EVIDENCE_DIR",
    // Read by the project's own tests.
    "CASERUN_TEST_TOOLS_DIR",
    "CASERUN_GOLDEN_COLLECT",
});

// Changes ASCII letters only, whatever the locale; every other byte comes back as it is.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    // The sizes are compared first because this form of `std::equal` reads `b` for as long as `a`
    // lasts.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

bool starts_ignoring_case(std::string_view name, std::string_view prefix) {
    return name.size() >= prefix.size() &&
           equal_ignoring_case(name.substr(0, prefix.size()), prefix);
}

bool is_ours(std::string_view name, bool names_ignore_case) {
    // The tool lookup takes `CASERUN_BIN_vorn` in any letter case on every platform.
    if (equal_ignoring_case(name, tool_path_variable))
        return true;
    // Without `names_ignore_case`, `caserun_shuffle` matches nothing here and is warned about; the
    // suggestion is then `CASERUN_SHUFFLE`, at distance 0.
    return std::any_of(names.begin(), names.end(), [&](std::string_view known) {
        return names_ignore_case ? equal_ignoring_case(name, known) : name == known;
    });
}

std::string_view nearest_setting(std::string_view name) {
    // Settled before the distances, since a long tool name after the prefix counts an edit per
    // letter and could land nearer to an unrelated setting.
    if (starts_ignoring_case(name, tool_path_prefix))
        return tool_path_variable;
    std::string_view nearest = names.front();
    std::size_t best = setting_name_distance(name, nearest);
    for (const std::string_view known : names) {
        const std::size_t distance = setting_name_distance(name, known);
        // Strictly smaller, so of two equally near settings the one earlier in the table is
        // suggested.
        if (distance < best) {
            best = distance;
            nearest = known;
        }
    }
    return nearest;
}

}  // namespace

std::span<const std::string_view> setting_names() {
    return names;
}

// A swapped pair is not edited again afterwards, so "ca" to "abc" is 3.
std::size_t setting_name_distance(std::string_view a, std::string_view b) {
    // Three rows of the table: two back for a transposition.
    std::vector<std::size_t> before(b.size() + 1);
    std::vector<std::size_t> previous(b.size() + 1);
    std::vector<std::size_t> current(b.size() + 1);
    // The row for an empty `a`: reaching the first `j` letters of `b` takes `j` insertions.
    for (std::size_t j = 0; j <= b.size(); ++j)
        previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const bool same = lower(a[i - 1]) == lower(b[j - 1]);
            current[j] =
                std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
            // `SHUFLFE` against `SHUFFLE` costs 1 here instead of two substitutions. `before`
            // holds row `i - 2`, which exists only from the second letter on, hence the guard.
            if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) &&
                lower(a[i - 2]) == lower(b[j - 1])) {
                current[j] = std::min(current[j], before[j - 2] + 1);
            }
        }
        // The two swaps rotate the rows: `before` becomes row `i - 1`, `previous` row `i`, and
        // `current` the oldest one, which the next round overwrites entirely. The finished row is
        // therefore in `previous` after the loop, also when `a` is empty.
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return previous[b.size()];
}

std::vector<std::string> unknown_setting_warnings(
    const std::vector<std::pair<std::string, std::string>>& variables, bool names_ignore_case) {
    std::vector<std::string> lines;
    for (const auto& [name, value] : variables) {
        // An empty value counts as unset, as for our settings; a name whose prefix is in other
        // letters is a misspelling of ours too (POSIX reads only the exact spelling).
        if (value.empty() || !starts_ignoring_case(name, setting_prefix) ||
            is_ours(name, names_ignore_case)) {
            continue;
        }
        lines.push_back("warning: `" + name + "` is not a variable this suite reads, so it " +
                        "changes nothing; did you mean `" + std::string(nearest_setting(name)) +
                        "`?\n");
    }
    return lines;
}

}  // namespace caserun
