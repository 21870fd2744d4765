#pragma once
// What a command reads from the world besides the file system, and what it hands back. The
// seams let tests run a command in-process with a fixed clock, environment and input.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "vorn/due_time.h"
#include "vorn/result.h"

namespace vorn {

/// The sources a command reads.
struct ToolContext {
    /// The value of an environment variable, or nothing when it is not set.
    std::function<std::optional<std::string>(const std::string& name)> environment_variable;
    /// Up to the given number of bytes of standard input, read to its end.
    std::function<Result<std::string>(std::size_t limit)> read_standard_input;
    /// The current time.
    std::function<UnixSeconds()> now;
};

/// What a command produced: the process's exit code and the bytes for its two output streams.
struct ToolOutcome {
    int exit_code = 0;
    std::string standard_output;
    std::string standard_error;
};

/// Exit codes: success, a store that could not be written, a refused request.
inline constexpr int exit_success = 0;
inline constexpr int exit_store_failed = 1;
inline constexpr int exit_refused = 2;

}  // namespace vorn
