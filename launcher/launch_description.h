#pragma once
// One invocation of a tool: program, arguments, environment overrides and standard input,
// and the captured run it produces.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/platform_error.h"

namespace caserun {

/// What one tool run produced.
struct CapturedRun {
    std::uint32_t status = 0;
    std::string stdout_bytes;
    std::string stderr_bytes;
};

/// True exactly when the tool's exit code is 0.
bool succeeded(const CapturedRun& run);

/// The environment overrides of one launch, in the platform's name order. Windows compares
/// names without regard to case (and keeps the spelling first recorded); POSIX compares bytes.
class EnvironmentOverrides {
  public:
    /// Records `name=value`, replacing the value of a name already present.
    void set(std::string name, std::string value);
    /// The value recorded for `name` (matched as the platform matches names), or null.
    const std::string* find(std::string_view name) const;
    const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }

  private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

/// Platform order and equality of environment variable names. On Windows a refusal of the
/// system to compare two names aborts the calling case.
bool environment_name_less(std::string_view a, std::string_view b);
bool environment_name_equal(std::string_view a, std::string_view b);

/// Everything needed to start one tool run. Texts are UTF-8 (WTF-8 on Windows).
struct LaunchDescription {
    std::string program;
    std::vector<std::string> arguments;
    EnvironmentOverrides environment;
    std::optional<std::string> standard_input;
};

/// Appends one argument; returns the description, so calls chain.
LaunchDescription& add_arg(LaunchDescription& description, std::string text);
/// Appends every text, in order.
LaunchDescription& add_args(LaunchDescription& description,
                            std::initializer_list<std::string_view> texts);
/// Records one environment override (see `EnvironmentOverrides::set`).
LaunchDescription& set_env(LaunchDescription& description, std::string name, std::string value);
/// Stores a copy of `bytes` as the standard input, replacing what was stored before.
LaunchDescription& set_stdin(LaunchDescription& description, std::string_view bytes);

/// Starts the tool with three fresh pipes, feeds its input, drains both outputs, waits for it
/// and returns the captured run, or the platform error that prevented starting or waiting.
/// Aborts the calling case only when a reader or writer thread cannot be started.
PlatformResult<CapturedRun> run_captured(const LaunchDescription& description);

/// The located path did not name a regular file.
struct ToolLookupError {
    std::string path;
    /// `ToolLookupError { cause: Some(NotFoundError { path: "..." }) }`
    std::string debug_text() const;
};

/// Finds the tool `name` (the `CASERUN_BIN_<name>` variable, else next to the suites folder)
/// and returns its launch description. Aborts the calling case when no candidate exists.
Result<LaunchDescription, ToolLookupError> locate_tool(
    std::string_view name, std::source_location where = std::source_location::current());

}  // namespace caserun
