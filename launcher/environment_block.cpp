/*
 * Keeps variables in a vector sorted by the platform's name order, so lookup is a binary search
 * and the entries come out already ordered. Merging uses the same `find` and `set`: inherited
 * variables go in first, then the overrides replace or join them.
 */
#include "launcher/environment_block.h"

#include <algorithm>

namespace caserun {

void EnvironmentOverrides::set(std::string name, std::string value) {
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), name,
                                     [](const auto& entry, const std::string& key) {
                                         return environment_name_less(entry.first, key);
                                     });
    // The search stops at the first entry not less than `name`, which may be a greater one. With
    // HOME and PATH stored, LANG stops at PATH, is not equal, and is inserted before it.
    if (at != entries_.end() && environment_name_equal(at->first, name)) {
        at->second = std::move(value);
        return;
    }
    entries_.emplace(at, std::move(name), std::move(value));
}

// The result points into `entries_`, so a later `set` that inserts can leave it dangling.
const std::string* EnvironmentOverrides::find(std::string_view name) const {
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), name,
                                     [](const auto& entry, std::string_view key) {
                                         return environment_name_less(entry.first, key);
                                     });
    if (at != entries_.end() && environment_name_equal(at->first, name))
        return &at->second;
    return nullptr;
}

EnvironmentOverrides merge_environment(
    const std::vector<std::pair<std::string, std::string>>& inherited,
    const EnvironmentOverrides& overrides) {
    EnvironmentOverrides merged;
    for (const auto& [name, value] : inherited) {
        // The first of two spellings is the one the platform's own lookup answers with.
        if (merged.find(name) == nullptr)
            merged.set(name, value);
    }
    for (const auto& [name, value] : overrides.entries())
        merged.set(name, value);
    return merged;
}

}  // namespace caserun
