/*
 * Narrows the registered cases to those a run or listing takes. Each case must pass the filters,
 * the skip patterns, the should-panic exclusion and the ignored mode in turn, and is then copied,
 * so the caller's table stays unchanged. The shard is cut last, from the selected cases rather
 * than from the whole table.
 */
#include "runner/selection.h"

#include <algorithm>

#include "runner/ci/shards.h"

namespace caserun {
namespace {

// False for an empty list: no skip patterns drop nothing, but filters need their own `empty()`
// test to let everything through.
bool any_matches(const std::vector<std::string>& patterns, std::string_view name, bool exact) {
    return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& pattern) {
        return pattern_matches(pattern, name, exact);
    });
}

// The engine's filter narrows what the command line selects: a target whose arguments
// already pick some cases runs only those of them that the engine's filter names too.
bool passes_filters(const RunConfig& config, std::string_view name) {
    // With filters "net" and "disk" and engine filter "read", "net_read" passes but "net_write"
    // does not.
    const bool command_line =
        config.filters.empty() || any_matches(config.filters, name, config.exact);
    const bool engine =
        !config.engine_filter || pattern_matches(*config.engine_filter, name, config.exact);
    return command_line && engine;
}

}  // namespace

bool pattern_matches(std::string_view pattern, std::string_view name, bool exact) {
    if (exact)
        return pattern == name;
    return name.find(pattern) != std::string_view::npos;
}

std::vector<CaseDescriptor> select_cases(const RunConfig& config,
                                         std::span<const CaseDescriptor> cases) {
    std::vector<CaseDescriptor> selected;
    for (const CaseDescriptor& descriptor : cases) {
        if (!passes_filters(config, descriptor.name))
            continue;
        if (any_matches(config.skip, descriptor.name, config.exact))
            continue;
        if (config.exclude_should_panic && descriptor.should_panic != ShouldPanic::none)
            continue;
        if (config.ignored_mode == IgnoredMode::only && !descriptor.ignore)
            continue;
        selected.push_back(descriptor);
        // Clears the mark on the copy in both modes other than `normal`.
        if (config.ignored_mode != IgnoredMode::normal)
            selected.back().ignore = false;
    }
    if (config.shard)
        keep_shard(selected, *config.shard);
    return selected;
}

}  // namespace caserun
