// The list of our variables and the warning for a `CASERUN_` variable that is none of them.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/setting_names.h"

namespace caserun {
namespace {

using Variables = std::vector<std::pair<std::string, std::string>>;

std::string warning(std::string_view name, std::string_view nearest) {
    return "warning: `" + std::string(name) +
           "` is not a variable this suite reads, so it changes nothing; did you mean `" +
           std::string(nearest) + "`?\n";
}

// Every name of the list, with a value, in both letter-case rules: no warning.
TEST(SettingNames, NoWarningForAnyOfOurs) {
    ASSERT_FALSE(setting_names().empty());
    for (const std::string_view name : setting_names()) {
        for (const bool ignore_case : {false, true}) {
            EXPECT_EQ(unknown_setting_warnings({{std::string(name), "1"}}, ignore_case),
                      std::vector<std::string>{})
                << name << " ignore_case=" << ignore_case;
        }
    }
    // The tool lookup takes the tool's variable in any letter case, on POSIX too.
    for (const char* name : {"CASERUN_BIN_VORN", "caserun_bin_vorn", "CASERUN_BIN_Vorn"})
        EXPECT_EQ(unknown_setting_warnings({{name, "/x/vorn"}}, false), std::vector<std::string>{});
}

TEST(SettingNames, TheListHoldsEachNameOnce) {
    std::vector<std::string_view> names(setting_names().begin(), setting_names().end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
    for (const std::string_view name : names)
        EXPECT_TRUE(name.starts_with(setting_prefix)) << name;
}

struct MisspelledCase {
    std::string name;
    std::string nearest;
};

// Each misspelling gives one whole line naming it and the setting it was likely meant as.
TEST(SettingNames, AMisspellingNamesTheNearestSetting) {
    const std::vector<MisspelledCase> table = {
        {"CASERUN_BIN_VORN_", "CASERUN_BIN_vorn"},
        {"CASERUN_BIN_vron", "CASERUN_BIN_vorn"},
        {"CASERUN_BIN_my_tool", "CASERUN_BIN_vorn"},
        {"CASERUN_BIN_", "CASERUN_BIN_vorn"},
        {"CASERUN_TOOL_TIMOUT", "CASERUN_TOOL_TIMEOUT"},
        {"CASERUN_tool_timeout", "CASERUN_TOOL_TIMEOUT"},
        {"CASERUN_JUNIT_FIEL", "CASERUN_JUNIT_FILE"},
        {"CASERUN_JUNIT_LOCATION", "CASERUN_JUNIT_LOCATIONS"},
        {"CASERUN_TEST_THREAD", "CASERUN_TEST_THREADS"},
        {"CASERUN_NOCAPTURE", "CASERUN_NO_CAPTURE"},
        {"CASERUN_SHARD_INDX", "CASERUN_SHARD_INDEX"},
        {"CASERUN_EVIDENCE_DIRECTORY", "CASERUN_EVIDENCE_DIR"},
        {"CASERUN_TARGET_X86_64_LINUX_GNU_WRAPER", "CASERUN_TARGET_X86_64_LINUX_GNU_WRAPPER"},
        {"CASERUN_", "CASERUN_SHUFFLE"},
    };
    for (const MisspelledCase& row : table) {
        EXPECT_EQ(unknown_setting_warnings({{row.name, "x"}}, false),
                  std::vector<std::string>{warning(row.name, row.nearest)})
            << row.name;
    }
}

// Only set `CASERUN_` variables that are none of ours, one line each in the environment's order;
// on Windows a name of ours in other letters is ours, on POSIX it is not read.
TEST(SettingNames, OnlyUnknownSetVariablesInTheirOrder) {
    const Variables variables = {{"PATH", "/bin"},
                                 {"CASERUN_TOOL_TIMOUT", "5"},
                                 {"CASERUN_UNKNOWN_EMPTY", ""},
                                 {"XCASERUN_BIN_vron", "x"},
                                 {"CASERUN_JUNIT_FILE", "out.xml"},
                                 {"caserun_tool_timeout", "5"},
                                 {"CASERUN_BIN_vron", "/their/vorn"}};
    EXPECT_EQ(unknown_setting_warnings(variables, false),
              (std::vector<std::string>{warning("CASERUN_TOOL_TIMOUT", "CASERUN_TOOL_TIMEOUT"),
                                        warning("caserun_tool_timeout", "CASERUN_TOOL_TIMEOUT"),
                                        warning("CASERUN_BIN_vron", "CASERUN_BIN_vorn")}));
    EXPECT_EQ(unknown_setting_warnings(variables, true),
              (std::vector<std::string>{warning("CASERUN_TOOL_TIMOUT", "CASERUN_TOOL_TIMEOUT"),
                                        warning("CASERUN_BIN_vron", "CASERUN_BIN_vorn")}));
}

TEST(SettingNameDistance, EditsLetterCaseAside) {
    const std::vector<std::tuple<std::string, std::string, std::size_t>> table = {
        {"", "", 0},
        {"", "abc", 3},
        {"abc", "", 3},
        {"vorn", "VORN", 0},
        {"vorn", "vron", 1},
        {"vorn", "vorn_", 1},
        {"TIMOUT", "TIMEOUT", 1},
        {"kitten", "sitting", 3},
        {"ca", "abc", 3},
    };
    for (const auto& [a, b, distance] : table) {
        EXPECT_EQ(setting_name_distance(a, b), distance) << a << " " << b;
        EXPECT_EQ(setting_name_distance(b, a), distance) << b << " " << a;
    }
}

}  // namespace
}  // namespace caserun
