#pragma once
// Finding a tool: the variable that names it, where it lies when none does, how a wrapper
// command is split, and the platform facts these depend on.

#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace caserun {

struct LaunchDescription;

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

/// The prefix of the variable that names a tool's path (`CASERUN_BIN_vorn`).
inline constexpr std::string_view tool_path_variable_prefix = "CASERUN_BIN_";

/// The build system's directory for test executables; the tools lie one level above it.
inline constexpr std::string_view test_executables_directory = "suites";

/// How paths are written on one platform.
struct PathStyle {
    /// Every character that ends a path component.
    std::string_view separators;
    /// Appended to a tool's name to form its file name.
    std::string_view executable_suffix;
    /// Every character that gives a program a directory part, so that it is not searched for.
    std::string_view directory_marks;
};

/// Windows: `\` and `/` end components, ".exe", a drive colon is a directory part too. POSIX:
/// `/`, no suffix.
inline constexpr PathStyle windows_path_style{"\\/", ".exe", "\\/:"};
inline constexpr PathStyle posix_path_style{"/", "", "/"};

/// The style of the platform this build runs on.
const PathStyle& platform_path_style();

/// Where the tool `name` lies beside a suite executable at `suite_executable`: the suite's
/// file name dropped, then a last component equal to `suites` dropped, then `name` and the
/// executable suffix appended.
std::string fallback_tool_path(std::string_view suite_executable, std::string_view name,
                               const PathStyle& style);

/// The program text that starts the file `located` names as the lookup checked it: a bare name
/// was checked in the current directory, so it gets that directory's prefix (`./vorn`,
/// `.\vorn`) instead of being searched for on PATH; any other text stays as it is.
std::string program_as_checked(std::string located, const PathStyle& style);

/// A wrapper command split at every single blank; empty words are kept, so an empty value is
/// one empty word.
std::vector<std::string> split_wrapper_words(std::string_view value);

/// The name of the wrapper variable of this build's target
/// (`CASERUN_TARGET_X86_64_W64_MINGW32_WRAPPER`, `CASERUN_TARGET_X86_64_LINUX_GNU_WRAPPER`).
std::string_view wrapper_variable_name();

/// What a path names: nothing that can be read, a regular file, or something else.
enum class PathKind { missing, regular_file, other };
/// The kind of what `path` names, links followed.
PathKind path_kind(const std::string& path);

}  // namespace caserun
