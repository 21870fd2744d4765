// Where a tool lies beside the suite, and how a wrapper command is split.

#include <gtest/gtest.h>

#include "launcher/tool_lookup.h"
#include "support/double_runs.h"

namespace caserun::testing {
namespace {

struct FallbackCase {
    const char* label;
    const PathStyle* style;
    std::string suite;
    std::string tool;
};

class FallbackToolPath : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(FallbackToolPath, DropsTheFileNameAndOneSuitesFolder) {
    EXPECT_EQ(fallback_tool_path(GetParam().suite, "vorn", *GetParam().style), GetParam().tool);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, FallbackToolPath,
    ::testing::Values(
        FallbackCase{"windows_in_suites", &windows_path_style,
                     "C:\\b\\suites\\new_alarm_intake.exe", "C:\\b\\vorn.exe"},
        FallbackCase{"windows_elsewhere", &windows_path_style, "C:\\b\\new_alarm_intake.exe",
                     "C:\\b\\vorn.exe"},
        FallbackCase{"windows_forward_slashes", &windows_path_style, "C:/b/suites/x.exe",
                     "C:/b/vorn.exe"},
        FallbackCase{"windows_mixed", &windows_path_style, "Z:\\work/suites\\x.exe",
                     "Z:\\work/vorn.exe"},
        FallbackCase{"windows_suites_at_the_root", &windows_path_style, "C:\\suites\\x.exe",
                     "C:\\vorn.exe"},
        FallbackCase{"windows_only_one_suites_dropped", &windows_path_style,
                     "C:\\suites\\suites\\x.exe", "C:\\suites\\vorn.exe"},
        FallbackCase{"windows_other_case_is_another_name", &windows_path_style,
                     "C:\\b\\Suites\\x.exe", "C:\\b\\Suites\\vorn.exe"},
        FallbackCase{"windows_name_ending_in_suites", &windows_path_style, "C:\\b\\mysuites\\x.exe",
                     "C:\\b\\mysuites\\vorn.exe"},
        FallbackCase{"windows_no_directory", &windows_path_style, "x.exe", "vorn.exe"},
        FallbackCase{"posix_in_suites", &posix_path_style, "/b/suites/new_alarm_intake", "/b/vorn"},
        FallbackCase{"posix_elsewhere", &posix_path_style, "/b/new_alarm_intake", "/b/vorn"},
        FallbackCase{"posix_suites_at_the_root", &posix_path_style, "/suites/x", "/vorn"},
        FallbackCase{"posix_backslash_is_part_of_a_name", &posix_path_style, "/b/a\\suites/x",
                     "/b/a\\suites/vorn"},
        FallbackCase{"posix_no_directory", &posix_path_style, "x", "vorn"}),
    ByLabel());

struct SplitCase {
    const char* label;
    std::string value;
    std::vector<std::string> words;
};

class WrapperWords : public ::testing::TestWithParam<SplitCase> {};

TEST_P(WrapperWords, SplitAtEverySingleBlank) {
    EXPECT_EQ(split_wrapper_words(GetParam().value), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(
    Values, WrapperWords,
    ::testing::Values(SplitCase{"empty", "", {""}}, SplitCase{"one", "a", {"a"}},
                      SplitCase{"two", "a b", {"a", "b"}},
                      SplitCase{"double_blank", "a  b", {"a", "", "b"}},
                      SplitCase{"blanks_around", " a ", {"", "a", ""}},
                      SplitCase{"only_a_blank", " ", {"", ""}},
                      SplitCase{"tab_and_line_feed_stay", "a\tb\nc", {"a\tb\nc"}}),
    ByLabel());

}  // namespace
}  // namespace caserun::testing
