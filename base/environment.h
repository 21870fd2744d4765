#pragma once
// Reading the suite's own environment and command line, and the names of the machine and
// the process it runs as.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace caserun {

/// The variable's value as UTF-8, or nothing when it is absent or not valid text
/// (Windows: unpaired surrogates; POSIX: invalid UTF-8). Windows matches the name without
/// regard to case.
std::optional<std::string> get_env_text(std::string_view name);

/// The variable's value exactly as the platform holds it (WTF-8 on Windows, bytes on POSIX),
/// or nothing when it is absent. Windows matches the name without regard to case.
std::optional<std::string> get_env_raw(std::string_view name);

/// Whether the variable is present at all, whatever its value.
bool env_is_present(std::string_view name);

/// Every variable of the suite's environment, in the order the platform lists them, as raw
/// (WTF-8 on Windows) name and value.
std::vector<std::pair<std::string, std::string>> environment_snapshot();

/// Whether the platform matches variable names without regard to case (Windows) or byte for
/// byte (POSIX).
bool environment_names_ignore_case();

/// The machine's host name, or "localhost" when the platform cannot tell.
std::string host_name();

/// The identifier of this process.
std::uint64_t own_process_id();

}  // namespace caserun
