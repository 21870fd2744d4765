#pragma once
// How long one tool run may take. The runner decides it from its settings before the run; the
// launcher ends a tool that runs longer, and the case fails with what the tool wrote so far.

#include <chrono>
#include <cstddef>
#include <optional>

namespace caserun {

/// Sets the bound of every later tool run; nothing means no bound (the default).
void set_tool_time_limit(std::optional<std::chrono::nanoseconds> limit);

/// The bound of a tool run, if there is one.
std::optional<std::chrono::nanoseconds> tool_time_limit();

/// The bound of one tool run: `tool_timeout` when set (zero: no bound); else, when the engine
/// bounds the suite, its time less ten per cent, shared by the rounds of cases that run one
/// after another (`cases` over `workers`, rounded up); else no bound.
std::optional<std::chrono::nanoseconds> tool_time_bound(
    std::optional<std::chrono::nanoseconds> tool_timeout,
    std::optional<std::chrono::nanoseconds> engine_timeout, std::size_t cases, std::size_t workers);

}  // namespace caserun
