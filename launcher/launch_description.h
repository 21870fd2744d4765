#pragma once
// One invocation of a tool: program, arguments, environment overrides and standard input.
// A case includes this header alone, so it also brings `locate_tool`, which makes a
// description, and `run_captured`, which runs one.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/platform_error.h"
#include "launcher/run_captured.h"
#include "launcher/tool_lookup.h"

namespace caserun {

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

}  // namespace caserun
