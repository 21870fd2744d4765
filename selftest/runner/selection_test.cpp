// Which cases a configuration selects, and in which order.

#include "runner/selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace caserun {
namespace {

// Fields other than these four keep the descriptor's defaults. Callers pass string literals, which
// live as long as the program, so the names in `table` stay valid however the descriptor holds
// them.
CaseDescriptor named(std::string_view name, bool ignore = false,
                     ShouldPanic should_panic = ShouldPanic::none) {
    CaseDescriptor descriptor;
    descriptor.name = name;
    descriptor.ignore = ignore;
    descriptor.should_panic = should_panic;
    return descriptor;
}

// Table order; one ignored case and one that must abort.
const std::vector<CaseDescriptor> table = {
    named("message_file_body_accepted"),
    named("positional_mangled_body_rejected", true),
    named("stdin_body_accepted"),
    named("stdin_body_must_abort", false, ShouldPanic::expected),
};

// Renders a selection as one comma-joined string in the order `select_cases` returned it, so a
// single comparison checks membership, order and the ignore flag together. An empty selection
// gives an empty string.
std::string selected_text(const RunConfig& config) {
    std::string text;
    for (const CaseDescriptor& descriptor : select_cases(config, table)) {
        if (!text.empty())
            text += ",";
        text += descriptor.name;
        // The flag comes from the selected descriptor, not from `table`. That is how the
        // ignored-mode test sees that selecting with `include` or `only` also clears the flag: its
        // expected text then lacks the mark.
        if (descriptor.ignore)
            text += "(ignored)";
    }
    return text;
}

// One selection and its expected text. `exact` governs `filters` and `skip` alike; `what` names
// the row when it fails.
struct SelectionRow {
    const char* what;
    std::vector<std::string> filters;
    std::vector<std::string> skip;
    bool exact;
    std::string expected;
};

// A case stays if there are no filters or at least one matches, and no skip pattern matches. Empty
// text is part of every name, so as a filter it keeps all and as a skip pattern it removes all;
// under `exact` it equals no name and so keeps none. In "skip removes matches", `body` matches all
// four names and `accepted` then takes out two, which leaves the ignored case and the one that
// must abort.
TEST(SelectCases, FiltersAndSkipPatterns) {
    const SelectionRow rows[] = {
        {"no filter keeps all",
         {},
         {},
         false,
         "message_file_body_accepted,positional_mangled_body_rejected(ignored),"
         "stdin_body_accepted,stdin_body_must_abort"},
        {"substring", {"stdin"}, {}, false, "stdin_body_accepted,stdin_body_must_abort"},
        {"empty filter keeps all",
         {""},
         {},
         false,
         "message_file_body_accepted,positional_mangled_body_rejected(ignored),"
         "stdin_body_accepted,stdin_body_must_abort"},
        {"empty exact filter keeps none", {""}, {}, true, ""},
        {"no match", {"nothing"}, {}, false, ""},
        {"case-sensitive", {"STDIN"}, {}, false, ""},
        {"union in table order",
         {"stdin_body_accepted", "message"},
         {},
         false,
         "message_file_body_accepted,stdin_body_accepted"},
        {"exact needs the whole name", {"stdin_body"}, {}, true, ""},
        {"exact whole name", {"stdin_body_accepted"}, {}, true, "stdin_body_accepted"},
        {"skip removes matches",
         {"body"},
         {"accepted"},
         false,
         "positional_mangled_body_rejected(ignored),stdin_body_must_abort"},
        {"skip alone", {}, {"stdin", "positional"}, false, "message_file_body_accepted"},
        {"exact skip of a part removes nothing",
         {},
         {"stdin"},
         true,
         "message_file_body_accepted,positional_mangled_body_rejected(ignored),"
         "stdin_body_accepted,stdin_body_must_abort"},
        {"exact skip of a whole name",
         {},
         {"stdin_body_accepted"},
         true,
         "message_file_body_accepted,positional_mangled_body_rejected(ignored),"
         "stdin_body_must_abort"},
        {"empty skip removes all", {}, {""}, false, ""},
    };
    for (const SelectionRow& row : rows) {
        // A new configuration for each row keeps one row's patterns from reaching the next.
        RunConfig config;
        config.filters = row.filters;
        config.skip = row.skip;
        config.exact = row.exact;
        EXPECT_EQ(selected_text(config), row.expected) << row.what;
    }
}

// Like `SelectionRow`, but with the engine's single pattern in place of the skip list.
struct EngineFilterRow {
    const char* what;
    std::vector<std::string> filters;
    std::string engine_filter;
    bool exact;
    std::string expected;
};

// `bazel test --test_filter=message` on a target whose arguments select `stdin`: the engine's
// filter narrows the command line's selection, never widens it.
TEST(SelectCases, TheEngineFilterNarrowsTheCommandLineFilters) {
    // The command line's filters are joined by "or", and the engine's filter is then joined to
    // them by "and". With `stdin` and `message` three names match, and `accepted` drops
    // `stdin_body_must_abort`. If the engine's pattern were just one more filter, the disjoint row
    // would select three cases instead of none.
    const EngineFilterRow rows[] = {
        {"engine filter alone", {}, "stdin", false, "stdin_body_accepted,stdin_body_must_abort"},
        {"disjoint filters select nothing", {"stdin"}, "message", false, ""},
        {"both must match", {"stdin"}, "accepted", false, "stdin_body_accepted"},
        {"command-line union, then the engine",
         {"stdin", "message"},
         "accepted",
         false,
         "message_file_body_accepted,stdin_body_accepted"},
        {"exact applies to the engine filter too", {"body"}, "stdin_body", true, ""},
        {"exact whole name", {}, "stdin_body_accepted", true, "stdin_body_accepted"},
    };
    for (const EngineFilterRow& row : rows) {
        RunConfig config;
        config.filters = row.filters;
        config.engine_filter = row.engine_filter;
        config.exact = row.exact;
        EXPECT_EQ(selected_text(config), row.expected) << row.what;
    }
}

// The steps share one configuration and each builds on the settings left by the one before, so
// their order matters.
TEST(SelectCases, IgnoredModesAndShouldPanicExclusion) {
    RunConfig config;
    config.ignored_mode = IgnoredMode::include;
    EXPECT_EQ(selected_text(config),
              "message_file_body_accepted,positional_mangled_body_rejected,stdin_body_accepted,"
              "stdin_body_must_abort");

    config.ignored_mode = IgnoredMode::only;
    EXPECT_EQ(selected_text(config), "positional_mangled_body_rejected");

    // The mode goes back to `normal` first, so that the exclusion alone decides:
    // `stdin_body_must_abort` goes, while the ignored case stays and keeps its mark.
    config.ignored_mode = IgnoredMode::normal;
    config.exclude_should_panic = true;
    EXPECT_EQ(selected_text(config),
              "message_file_body_accepted,positional_mangled_body_rejected(ignored),"
              "stdin_body_accepted");

    // The filter runs first: `only` then finds no ignored case among the matches.
    config.ignored_mode = IgnoredMode::only;
    // `exclude_should_panic` is still set here; the one remaining match, `stdin_body_accepted`, is
    // not an ignored case.
    config.filters = {"stdin"};
    EXPECT_EQ(selected_text(config), "");
}

// The pattern comes first and is looked for in the name, not the other way round: the last pattern
// is one character longer than the name and so cannot match.
TEST(PatternMatches, SubstringOrWholeName) {
    EXPECT_TRUE(pattern_matches("body", "stdin_body_accepted", false));
    EXPECT_TRUE(pattern_matches("stdin_body_accepted", "stdin_body_accepted", true));
    EXPECT_FALSE(pattern_matches("body", "stdin_body_accepted", true));
    EXPECT_FALSE(pattern_matches("stdin_body_accepted_", "stdin_body_accepted", false));
}

}  // namespace
}  // namespace caserun
