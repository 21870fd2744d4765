#pragma once
// What each load case prints: its own name in every line, so that a line in another case's
// output shows a capture that leaked.

#include <string>
#include <string_view>

namespace capture_load {

/// Lines each printing place writes.
inline constexpr int lines_per_writer = 40;
/// Threads each case starts besides its own.
inline constexpr int threads_per_case = 2;

/// The line `index` that `writer` ("out", "err" or "thread<n>") of case `name` prints.
inline std::string load_line(std::string_view name, std::string_view writer, int index) {
    return std::string(name) + " " + std::string(writer) + " " + std::to_string(index) + "\n";
}

/// The body of every load case: prints from the case thread to both sides and from
/// `threads_per_case` threads started through the runner, all at the same time.
void print_load(std::string_view name);

}  // namespace capture_load
