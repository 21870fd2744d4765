// POSIX variable names are byte strings: order and equality by bytes, HOME and home apart.

#include <gtest/gtest.h>

#include "launcher/environment_block.h"
#include "selftest/support/double_runs.h"
#include "selftest/support/scoped_env.h"
#include "selftest/support/test_platform.h"

namespace caserun::testing {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// By byte value `B` (0x42) and `H` (0x48) come before `_` (0x5F), which comes before `a` (0x61)
// and `h` (0x68). The second `set` of HOME replaces that one value and leaves `home` alone.
TEST(EnvironmentNames, AreComparedByteForByte) {
    EnvironmentOverrides overrides;
    for (const char* name : {"home", "_x", "HOME", "a", "B"})
        overrides.set(name, name);
    overrides.set("HOME", "replaced");
    EXPECT_EQ(
        overrides.entries(),
        (Entries{{"B", "B"}, {"HOME", "replaced"}, {"_x", "_x"}, {"a", "a"}, {"home", "home"}}));
}

TEST(EnvironmentMerge, OverridesGoOverTheInheritedVariablesOfTheSameName) {
    EnvironmentOverrides overrides;
    overrides.set("home", "/scratch");
    overrides.set("PATH", "/override");
    // PATH is inherited twice and overridden once, and the result holds it once, with the
    // override's value. `home` matches no inherited name here, so it is added beside HOME.
    const EnvironmentOverrides merged = merge_environment(
        {{"PATH", "/usr/bin"}, {"HOME", "/root"}, {"PATH", "/second"}, {"A", ""}}, overrides);
    EXPECT_EQ(merged.entries(),
              (Entries{{"A", ""}, {"HOME", "/root"}, {"PATH", "/override"}, {"home", "/scratch"}}));
}

TEST(EnvironmentStrings, AreNameEqualsValueInMapOrder) {
    EnvironmentOverrides variables;
    variables.set("B", "x=y");
    // An empty value still gives an entry, `A=`. In `B=x=y` only the first `=` separates, so a
    // value may hold more of them.
    variables.set("A", "");
    PlatformResult<std::vector<std::string>> strings = environment_strings(variables);
    ASSERT_TRUE(strings.ok());
    EXPECT_EQ(strings.value(), (std::vector<std::string>{"A=", "B=x=y"}));
}

TEST(EnvironmentStrings, RefuseANul) {
    // The lengths are given because a string built from the bare literal would end at its first
    // NUL. One row has the NUL in the name, the other in the value.
    for (const auto& [name, value] :
         Entries{{std::string("A\0", 2), "v"}, {"A", std::string("\0", 1)}}) {
        EnvironmentOverrides variables;
        variables.set(name, value);
        PlatformResult<std::vector<std::string>> strings = environment_strings(variables);
        ASSERT_FALSE(strings.ok());
        EXPECT_EQ(strings.error().debug_text(),
                  "Error { kind: InvalidInput, message: \"nul byte found in provided data\" }");
    }
}

TEST(ToolEnvironment, OverrideNamedhomeLeavesHOMEAsItWas) {
    const ScopedVariable home("HOME", "/suite-home");
    ToolFiles files;
    LaunchDescription description = double_launch({{"home", "/scratch"}});
    files.record_into(description, "record");
    run_or_fail(description);
    std::vector<std::string> homes;
    for (const std::string& entry : files.record("record").texts("env")) {
        // The `=` is part of the prefix so that longer names starting with HOME are not collected.
        if (entry.starts_with("HOME=") || entry.starts_with("home="))
            homes.push_back(entry);
    }
    EXPECT_EQ(homes, (std::vector<std::string>{"HOME=/suite-home", "home=/scratch"}));
}

}  // namespace
}  // namespace caserun::testing
