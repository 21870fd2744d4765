#pragma once
// The capability names of the standard sections of a compiled terminal-capability file, in the
// order the file stores them.

#include <span>
#include <string_view>

namespace caserun {

/// Names of the standard boolean capabilities, in file order.
std::span<const std::string_view> standard_boolean_names();
/// Names of the standard number capabilities, in file order.
std::span<const std::string_view> standard_number_names();
/// Names of the standard string capabilities, in file order.
std::span<const std::string_view> standard_string_names();

}  // namespace caserun
