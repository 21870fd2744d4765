#pragma once
// How long one tool run may take. The runner decides it from its settings before the run; the
// launcher ends a tool that runs longer, and the case fails with what the tool wrote so far.

#include <chrono>
#include <optional>

namespace caserun {

/// Sets the bound of every later tool run; nothing means no bound (the default).
void set_tool_time_limit(std::optional<std::chrono::nanoseconds> limit);

/// The bound of a tool run, if there is one.
std::optional<std::chrono::nanoseconds> tool_time_limit();

}  // namespace caserun
