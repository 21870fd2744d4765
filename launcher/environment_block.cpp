#include "launcher/environment_block.h"

namespace caserun {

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
