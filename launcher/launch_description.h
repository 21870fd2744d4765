#pragma once
// One invocation of a tool: program, arguments, environment overrides and standard input.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/environment_block.h"

namespace caserun {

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
