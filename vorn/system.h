#pragma once
// The tool's ties to the operating system: the few file operations it needs, on native paths
// held as UTF-8 text, and the process's own command line, environment, standard streams and
// clock. `system_posix.cpp` and `system_win32.cpp` hold all platform calls and translate the
// platform's errors into texts.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorn/result.h"
#include "vorn/tool_context.h"

namespace vorn {

/// The platform's path separator: `\` on Windows, `/` on POSIX.
char path_separator();

/// `name` joined onto `base` with the platform's separator.
std::string join_path(std::string_view base, std::string_view name);

/// Whether `path` names an existing file that is not a directory.
bool is_regular_file(const std::string& path);

/// Up to `limit` bytes from the start of the file `path`.
Result<std::string> read_file(const std::string& path, std::size_t limit);

/// Makes the directory `path` unless it already is one; its parent must exist.
Status ensure_directory(const std::string& path);

/// Appends `line` (line feed included) to the file `path`, created if missing, as a line of its
/// own: when the file does not end in a line feed (an older append cut short), one comes first.
/// Appenders take turns under a lock and each writes in a single write, so the bytes of
/// processes appending at once never interleave. An append that fails leaves the file as it
/// was, cut back to the length it had.
Status append_line(const std::string& path, std::string_view line);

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

/// The context of the running process: its environment, standard input and the wall clock.
ToolContext system_context();

}  // namespace vorn
