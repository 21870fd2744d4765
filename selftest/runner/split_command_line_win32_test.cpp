// The runner's splitting of a command line against the system's own.

#include <gtest/gtest.h>

#include <string>

#include "base/win32_headers.h"
#include "runner/this_process.h"
#include "selftest/support/system_split_win32.h"

namespace caserun::testing {
namespace {

TEST(SplitCommandLine, SplitsEveryLineAsTheSystemDoes) {
    expect_splits_as_the_system(&split_command_line);
}

// The one line the splitter leaves to its caller: the system gives the executable's path alone,
// which `process_arguments` takes from `GetModuleFileNameW` as well.
TEST(SplitCommandLine, SystemGivesTheExecutablePathForAnEmptyLine) {
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(system_split(L""), std::vector<std::wstring>{path});
    EXPECT_EQ(split_command_line(L""), std::vector<std::wstring>{});
}

}  // namespace
}  // namespace caserun::testing
