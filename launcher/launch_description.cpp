/*
 * Keeps environment overrides in a sorted vector that both lookup and insertion search by halving,
 * and fills launch descriptions through small helpers that return the description they were given.
 * The platform's name comparison decides both order and equality, so the vector holds one entry
 * per name.
 */
#include "launcher/launch_description.h"

#include <algorithm>

#include "launcher/environment_block.h"

namespace caserun {

void EnvironmentOverrides::set(std::string name, std::string value) {
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), name,
                                     [](const auto& entry, const std::string& key) {
                                         return environment_name_less(entry.first, key);
                                     });
    // The search stops at the first entry not less than `name`, which may be a different name.
    // With `A` and `C` stored, setting `B` stops at `C`, fails this test and is inserted before
    // `C`.
    if (at != entries_.end() && environment_name_equal(at->first, name)) {
        at->second = std::move(value);
        return;
    }
    entries_.emplace(at, std::move(name), std::move(value));
}

const std::string* EnvironmentOverrides::find(std::string_view name) const {
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), name,
                                     [](const auto& entry, std::string_view key) {
                                         return environment_name_less(entry.first, key);
                                     });
    // The returned pointer refers into the vector, so a later `set` that inserts a name can
    // invalidate it.
    if (at != entries_.end() && environment_name_equal(at->first, name))
        return &at->second;
    return nullptr;
}

LaunchDescription& add_arg(LaunchDescription& description, std::string text) {
    description.arguments.push_back(std::move(text));
    return description;
}

LaunchDescription& add_args(LaunchDescription& description,
                            std::initializer_list<std::string_view> texts) {
    for (std::string_view text : texts)
        description.arguments.emplace_back(text);
    return description;
}

LaunchDescription& set_env(LaunchDescription& description, std::string name, std::string value) {
    description.environment.set(std::move(name), std::move(value));
    return description;
}

LaunchDescription& set_stdin(LaunchDescription& description, std::string_view bytes) {
    // Empty `bytes` still leave a value here, distinct from a description with no standard input
    // set.
    description.standard_input.emplace(bytes);
    return description;
}

}  // namespace caserun
