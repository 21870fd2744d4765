#pragma once
// Environment variables of the fuzz process itself, which the command-line parser reads.

#include <optional>
#include <string>
#include <string_view>

namespace caserun::fuzz {

/// The variable's value (WTF-8 on Windows), or nothing when it is absent.
std::optional<std::string> read_process_variable(std::string_view name);

/// Sets the variable, or removes it when `value` is nothing. Windows: `value` is UTF-8 or WTF-8.
void write_process_variable(std::string_view name, const std::optional<std::string>& value);

}  // namespace caserun::fuzz
