#pragma once
// The process's own inputs and outputs: command line, environment and standard streams.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorn/result.h"

namespace vorn {

/// The arguments after the program name, as UTF-8 (read as UTF-16 on Windows, where `argc`
/// and `argv` are not used).
std::vector<std::string> command_arguments(int argc, char** argv);

/// The value of the environment variable `name`, or nothing when it is not set.
std::optional<std::string> environment_variable(const std::string& name);

/// Up to `limit` bytes of standard input, read unchanged until its end. A process without
/// standard input reads nothing.
Result<std::string> read_standard_input(std::size_t limit);

/// Writes `bytes` unchanged (no line-end translation) to standard output or standard error.
void write_standard_output(std::string_view bytes);
void write_standard_error(std::string_view bytes);

}  // namespace vorn
