#pragma once
// Our command-line splitters against the system's `CommandLineToArgvW`.

#include <string>
#include <string_view>
#include <vector>

namespace caserun::testing {

/// A splitter under test: the arguments of a command line, program name first.
using CommandLineSplitter = std::vector<std::wstring> (*)(std::wstring_view line);

/// What `CommandLineToArgvW` gives for `line`; a test failure and nothing when it fails.
std::vector<std::wstring> system_split(const std::wstring& line);

/// Compares `split` with `CommandLineToArgvW` over the table's lines and 4000 generated ones,
/// whole argument vectors; a failure shows the first line where they differ, both vectors, and
/// how many lines differ in all.
void expect_splits_as_the_system(CommandLineSplitter split);

}  // namespace caserun::testing
