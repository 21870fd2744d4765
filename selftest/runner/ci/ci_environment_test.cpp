// The engine settings read from the environment.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "runner/ci/ci_environment.h"

namespace caserun {
namespace {

using std::chrono::nanoseconds;
using Variables = std::map<std::string, std::string>;

// Feeds read_ci_settings from a map instead of the process environment, so variables set for the
// test run itself do not reach these tests. A missing name gives nullopt and a name set to nothing
// gives an empty string, which lets a row test either one.
Result<CiSettings, std::string> read(const Variables& variables) {
    return read_ci_settings([&](std::string_view name) -> std::optional<std::string> {
        const auto found = variables.find(std::string(name));
        if (found == variables.end())
            return std::nullopt;
        return found->second;
    });
}

struct ShardCase {
    const char* label;
    Variables variables;
    // Total first, then index: {3, 2} is the last of three shards.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> shard;
    // When not empty, the row expects a refusal with exactly this text, and `shard` is not looked
    // at.
    std::string error;
};

// GoogleTest finds this by argument-dependent lookup and prints the label instead of the row's
// bytes, so it has to stay in the namespace of ShardCase.
void PrintTo(const ShardCase& row, std::ostream* out) {
    *out << row.label;
}

class ShardVariables : public ::testing::TestWithParam<ShardCase> {};

TEST_P(ShardVariables, GiveTheShardOrTheErrorLine) {
    const Result<CiSettings, std::string> settings = read(GetParam().variables);
    if (!GetParam().error.empty()) {
        ASSERT_FALSE(settings.ok());
        EXPECT_EQ(settings.error(), GetParam().error);
        return;
    }
    ASSERT_TRUE(settings.ok()) << settings.error();
    // Presence is compared first, and as an assert, so that the dereferences below happen only
    // when both sides hold a shard.
    ASSERT_EQ(settings->shard.has_value(), GetParam().shard.has_value());
    if (GetParam().shard) {
        EXPECT_EQ(settings->shard->total, GetParam().shard->first);
        EXPECT_EQ(settings->shard->index, GetParam().shard->second);
    }
}

// The label becomes part of the test's name, so it must be unique in the table and made of
// letters, digits and underscores.
std::string ShardLabel(const ::testing::TestParamInfo<ShardCase>& info) {
    return info.param.label;
}

// The CASERUN_ pair wins over the TEST_ pair as a whole: a CASERUN_ total beside a TEST_ index is
// refused, not combined. Indexes count from 0, so with a total of 3 the index 2 is accepted and 3
// is refused. One shard of one is still reported as a shard, while two empty values give none.
INSTANTIATE_TEST_SUITE_P(
    Values, ShardVariables,
    ::testing::Values(
        ShardCase{"none", {}, std::nullopt, ""},
        ShardCase{
            "engine_pair", {{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "2"}}, {{3, 2}}, ""},
        ShardCase{"own_pair",
                  {{"CASERUN_TOTAL_SHARDS", "4"}, {"CASERUN_SHARD_INDEX", "0"}},
                  {{4, 0}},
                  ""},
        ShardCase{"own_pair_wins",
                  {{"CASERUN_TOTAL_SHARDS", "4"},
                   {"CASERUN_SHARD_INDEX", "1"},
                   {"TEST_TOTAL_SHARDS", "2"},
                   {"TEST_SHARD_INDEX", "0"}},
                  {{4, 1}},
                  ""},
        ShardCase{"empty_values_are_absent",
                  {{"TEST_TOTAL_SHARDS", ""}, {"TEST_SHARD_INDEX", ""}},
                  std::nullopt,
                  ""},
        ShardCase{
            "one_shard", {{"TEST_TOTAL_SHARDS", "1"}, {"TEST_SHARD_INDEX", "0"}}, {{1, 0}}, ""},
        ShardCase{"total_alone",
                  {{"TEST_TOTAL_SHARDS", "3"}},
                  std::nullopt,
                  "TEST_TOTAL_SHARDS is set but TEST_SHARD_INDEX is not"},
        ShardCase{"index_alone",
                  {{"TEST_SHARD_INDEX", "0"}},
                  std::nullopt,
                  "TEST_SHARD_INDEX is set but TEST_TOTAL_SHARDS is not"},
        ShardCase{"own_mixed_with_engine",
                  {{"CASERUN_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "0"}},
                  std::nullopt,
                  "CASERUN_TOTAL_SHARDS is set but CASERUN_SHARD_INDEX is not"},
        ShardCase{"not_a_number",
                  {{"TEST_TOTAL_SHARDS", "three"}, {"TEST_SHARD_INDEX", "0"}},
                  std::nullopt,
                  "TEST_TOTAL_SHARDS is `three`, should be a number"},
        ShardCase{"negative_index",
                  {{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "-1"}},
                  std::nullopt,
                  "TEST_SHARD_INDEX is `-1`, should be a number"},
        ShardCase{"zero_total",
                  {{"TEST_TOTAL_SHARDS", "0"}, {"TEST_SHARD_INDEX", "0"}},
                  std::nullopt,
                  "TEST_TOTAL_SHARDS is `0`, should be at least 1"},
        ShardCase{"index_equal_to_total",
                  {{"CASERUN_TOTAL_SHARDS", "3"}, {"CASERUN_SHARD_INDEX", "3"}},
                  std::nullopt,
                  "CASERUN_SHARD_INDEX is `3`, should be less than CASERUN_TOTAL_SHARDS (3)"}),
    ShardLabel);

TEST(CiSettings, FilesFilterAndSuiteName) {
    const Result<CiSettings, std::string> settings =
        read({{"TEST_SHARD_STATUS_FILE", "status"},
              {"TESTBRIDGE_TEST_ONLY", "stdin"},
              {"TEST_PREMATURE_EXIT_FILE", "premature"},
              {"XML_OUTPUT_FILE", "engine.xml"},
              {"CASERUN_JUNIT_FILE", "own.xml"},
              {"CASERUN_JUNIT_SUITE", "windows"}});
    ASSERT_TRUE(settings.ok()) << settings.error();
    EXPECT_EQ(settings->shard_status_file, "status");
    EXPECT_EQ(settings->extra_filter, "stdin");
    EXPECT_EQ(settings->premature_exit_file, "premature");
    // Both file variables are set above and the CASERUN_ one wins. The last two checks cover the
    // engine's variable alone and beside an empty CASERUN_ one, which counts as absent.
    EXPECT_EQ(settings->junit_file, "own.xml");
    EXPECT_EQ(settings->junit_suite_name, "windows");
    EXPECT_EQ(read({{"XML_OUTPUT_FILE", "engine.xml"}})->junit_file, "engine.xml");
    EXPECT_EQ(read({{"XML_OUTPUT_FILE", "engine.xml"}, {"CASERUN_JUNIT_FILE", ""}})->junit_file,
              "engine.xml");
}

// Where the JUnit file's cases name their file and line: where GitLab or GitHub Actions runs
// the job, or when our variable asks; it decides over the engines' own.
TEST(CiSettings, JunitLocations) {
    struct Row {
        Variables variables;
        bool locations;
    };
    // An empty value counts as absent, so CASERUN_JUNIT_LOCATIONS set to nothing leaves the
    // decision to GITHUB_ACTIONS, while `0` overrules GITLAB_CI. The last row shows that
    // JENKINS_URL does not switch locations on.
    const std::vector<Row> table = {
        {{}, false},
        {{{"GITLAB_CI", "true"}}, true},
        {{{"GITHUB_ACTIONS", "true"}}, true},
        {{{"GITLAB_CI", ""}, {"GITHUB_ACTIONS", ""}}, false},
        {{{"CASERUN_JUNIT_LOCATIONS", "1"}}, true},
        {{{"CASERUN_JUNIT_LOCATIONS", "0"}, {"GITLAB_CI", "true"}}, false},
        {{{"CASERUN_JUNIT_LOCATIONS", ""}, {"GITHUB_ACTIONS", "true"}}, true},
        {{{"JENKINS_URL", "http://ci/"}}, false},
    };
    for (const Row& row : table) {
        const Result<CiSettings, std::string> settings = read(row.variables);
        ASSERT_TRUE(settings.ok()) << settings.error();
        EXPECT_EQ(settings->junit_locations, row.locations)
            << ::testing::PrintToString(row.variables);
    }
    const auto refused = read({{"CASERUN_JUNIT_LOCATIONS", "yes"}});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "CASERUN_JUNIT_LOCATIONS is `yes`, should be 0 or 1");
}

TEST(CiSettings, BadTimeoutsGiveTheErrorLine) {
    // The text starts with the valid number 1.2, so a reader that stopped at the first bad
    // character would accept it; the whole value has to parse. `5m` below does the same with a
    // unit.
    const auto tool = read({{"CASERUN_TOOL_TIMEOUT", "1.2.3"}});
    ASSERT_FALSE(tool.ok());
    EXPECT_EQ(tool.error(),
              "CASERUN_TOOL_TIMEOUT is `1.2.3`, should be a number of seconds such as 30 or 2.5");
    const auto engine = read({{"TEST_TIMEOUT", "5m"}});
    ASSERT_FALSE(engine.ok());
    EXPECT_EQ(engine.error(),
              "TEST_TIMEOUT is `5m`, should be a number of seconds such as 30 or 2.5");
    const auto both = read({{"CASERUN_TOOL_TIMEOUT", "2.5"}, {"TEST_TIMEOUT", "300"}});
    ASSERT_TRUE(both.ok()) << both.error();
    // 2.5 seconds are 2,500,000,000 ns and 300 seconds are 300,000,000,000 ns; with both variables
    // set, neither limit replaces the other.
    EXPECT_EQ(both->tool_timeout, nanoseconds(2'500'000'000));
    EXPECT_EQ(both->engine_timeout, nanoseconds(300'000'000'000));
}

}  // namespace
}  // namespace caserun
