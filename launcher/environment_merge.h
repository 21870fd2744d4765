#pragma once
// The environment a tool starts with when overrides are recorded.

#include <string>
#include <utility>
#include <vector>

#include "launcher/launch_description.h"

namespace caserun {

/// `inherited` (the suite's variables, as the platform lists them) in the platform's name map,
/// with each override put over it. A name listed twice keeps its first value; an override of an
/// inherited name replaces the value and keeps the inherited spelling.
EnvironmentOverrides merge_environment(
    const std::vector<std::pair<std::string, std::string>>& inherited,
    const EnvironmentOverrides& overrides);

}  // namespace caserun
