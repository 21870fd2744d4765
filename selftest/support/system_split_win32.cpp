// The comparison of system_split_win32.h; holds no tests.

#include "selftest/support/system_split_win32.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "base/win32_headers.h"
#include "selftest/support/command_line_table.h"

#include <shellapi.h>

namespace caserun::testing {

std::vector<std::wstring> system_split(const std::wstring& line) {
    int count = 0;
    LPWSTR* split = CommandLineToArgvW(line.c_str(), &count);
    std::vector<std::wstring> arguments;
    if (split == nullptr) {
        ADD_FAILURE() << "CommandLineToArgvW failed with " << GetLastError() << " for "
                      << shown_units(line);
        return arguments;
    }
    for (int i = 0; i < count; ++i)
        arguments.emplace_back(split[i]);
    // The pointer array and its strings are one allocation, so a single LocalFree releases both.
    // It must come after the loop above, which copies each argument.
    LocalFree(split);
    return arguments;
}

// Runs the given splitter and the system's over the table's lines and 4000 generated ones.
// Differences are counted rather than reported one by one, so a broken rule gives one failure with
// a single example.
void expect_splits_as_the_system(CommandLineSplitter split) {
    std::vector<std::wstring> lines;
    for (const CommandLineCase& row : command_line_cases())
        lines.push_back(row.line);
    for (std::wstring& line : generated_command_lines(4000))
        lines.push_back(std::move(line));
    std::size_t differing = 0;
    std::string first;
    for (const std::wstring& line : lines) {
        const std::vector<std::wstring> ours = split(line);
        const std::vector<std::wstring> system = system_split(line);
        if (ours == system)
            continue;
        // The count is tested before it is raised, so the text is built for the first difference
        // alone and later ones just add to the total.
        if (differing++ == 0) {
            first = "line   " + shown_units(line) + "\nours   " + shown_arguments(ours) +
                    "\nsystem " + shown_arguments(system);
        }
    }
    EXPECT_EQ(differing, 0u) << "of " << lines.size() << " lines; the first:\n" << first;
}

}  // namespace caserun::testing
