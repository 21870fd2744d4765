#pragma once
// Where the built programs are, as the tests' own platform sees them.

#include <string>
#include <string_view>

namespace caserun::testing {

/// The build directory (Windows form under Wine).
std::string build_dir();
/// The project's source root.
std::string source_dir();
/// The path of helper program `name` (the executable suffix is added).
std::string helper_program(std::string_view name);
/// The suite executable and the bundled tool.
std::string suite_program();
std::string vorn_program();
/// `base` and `name` joined with the platform separator.
std::string join(std::string_view base, std::string_view name);

}  // namespace caserun::testing
