#pragma once
// The `vorn` that the settings file of a scratch home names. The build compiles the cases with
// this header included first and with `VORN_BUILD_PATH` standing for a call of
// `settings_tool_path` on the tool built beside the suite, so that an installed suite names the
// tool installed beside it.

#include <string>

namespace caserun {

/// `build_path`, the tool built beside the suite, while the `vorn` beside the running suite
/// (where the tool lookup looks when no variable names one) is that very file or is missing;
/// otherwise the `vorn` beside the running suite.
std::string settings_tool_path(const std::string& build_path);

/// A tool path as the settings file writes it inside a JSON string: every backslash a forward
/// slash, `"` and the control characters escaped, every other byte as it is.
std::string settings_path_text(const std::string& path);

}  // namespace caserun
