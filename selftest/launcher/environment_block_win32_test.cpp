// Windows variable names: compared after upper-casing each UTF-16 unit, the first spelling
// kept; and the environment block built from them.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "base/win32_headers.h"
#include "launcher/environment_block.h"
#include "selftest/support/double_runs.h"
#include "selftest/support/scoped_env.h"
#include "selftest/support/test_platform.h"

namespace caserun::testing {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

TEST(EnvironmentNames, AreComparedWithoutRegardToCase) {
    EnvironmentOverrides overrides;
    // Compared as A, A2, B, HOME and _X: a name that is the start of another comes first, and the
    // spelling set is what `entries` gives back.
    for (const char* name : {"home", "_x", "a2", "B", "A"})
        overrides.set(name, name);
    // Finds the entry set as `home`: the value changes, the spelling does not.
    overrides.set("HOME", "replaced");
    // `_` sorts after the letters once they are upper-cased.
    EXPECT_EQ(overrides.entries(),
              (Entries{{"A", "A"}, {"a2", "a2"}, {"B", "B"}, {"home", "replaced"}, {"_x", "_x"}}));
}

// Both names are UTF-8 bytes, and `equal` is the expected answer for the pair.
struct NamePair {
    const char* label;
    std::string a;
    std::string b;
    bool equal;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing row would be shown as
// the raw bytes of the struct.
void PrintTo(const NamePair& row, std::ostream* out) {
    *out << row.label;
}

class EnvironmentNameEquality : public ::testing::TestWithParam<NamePair> {};

// Upper-casing is one unit at a time, with no expansion and no locale.
TEST_P(EnvironmentNameEquality, FollowsOrdinalUpperCasing) {
    EXPECT_EQ(environment_name_equal(GetParam().a, GetParam().b), GetParam().equal);
    // Equal names must not also be ordered one before the other, or a sorted map would hold both.
    // For rows that are not equal this line checks nothing.
    EXPECT_FALSE(environment_name_less(GetParam().a, GetParam().b) && GetParam().equal);
}

// The sharp s stays one unit when upper-cased, so that name has 6 units against the 7 of STRASSE.
// Its literal is split before the `e` because a hex escape takes every hex digit that follows, and
// `\x9fe` would be read as one number.
INSTANTIATE_TEST_SUITE_P(Names, EnvironmentNameEquality,
                         ::testing::Values(NamePair{"ascii", "Path", "PATH", true},
                                           NamePair{"accented", "\xc3\xa9t\xc3\xa9",
                                                    "\xc3\x89T\xc3\x89", true},
                                           NamePair{"sharp_s_is_not_ss",
                                                    "stra\xc3\x9f"
                                                    "e",
                                                    "STRASSE", false},
                                           NamePair{"prefix", "HOME", "HOMEDRIVE", false}),
                         ByLabel());

// Names in ASCII are ordered without the system's call; the order must stay the system's,
// for every pair of characters after a common start and for a name against its own prefix.
TEST(EnvironmentNames, InAsciiAreOrderedAsTheSystemOrdersThem) {
    // The last argument, TRUE, makes the system ignore case; lengths are passed, so it does not
    // look for a terminating NUL.
    const auto system_order = [](const std::wstring& a, const std::wstring& b) {
        return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                    static_cast<int>(b.size()), TRUE);
    };
    std::vector<std::string> differing;
    // Starts at 1 because a name cannot hold a NUL. The two loops give 127 * 127 = 16129 pairs,
    // each pair of different characters in both orders.
    for (int first = 1; first < 0x80; ++first) {
        for (int second = 1; second < 0x80; ++second) {
            const std::string a = std::string("Xy") + static_cast<char>(first);
            const std::string b = std::string("Xy") + static_cast<char>(second);
            const int order = system_order(L"Xy" + std::wstring(1, static_cast<wchar_t>(first)),
                                           L"Xy" + std::wstring(1, static_cast<wchar_t>(second)));
            // Both answers must agree with the system: for `Xya` and `XyA` it says equal, so
            // `environment_name_less` has to be false there too.
            if (environment_name_less(a, b) != (order == CSTR_LESS_THAN) ||
                environment_name_equal(a, b) != (order == CSTR_EQUAL)) {
                // Collected instead of asserted on the spot, so that one failure lists every pair
                // that differs.
                differing.push_back(a + " / " + b);
            }
        }
    }
    EXPECT_EQ(differing, std::vector<std::string>());
    // The shorter name comes first even where the case differs, and the empty name comes before
    // any other.
    for (const auto& [shorter, longer] : {std::pair{"HOME", "homedrive"}, {"", "A"}}) {
        EXPECT_TRUE(environment_name_less(shorter, longer)) << shorter;
        EXPECT_FALSE(environment_name_less(longer, shorter)) << longer;
        EXPECT_FALSE(environment_name_equal(shorter, longer)) << shorter;
    }
}

TEST(EnvironmentMerge, AnOverrideKeepsTheInheritedSpelling) {
    EnvironmentOverrides overrides;
    overrides.set("home", "/scratch");
    overrides.set("New", "n");
    // `home` meets the inherited HOME and gives it only its value; `New` meets nothing and is
    // added as spelled; `Path` has no override and passes through.
    const EnvironmentOverrides merged =
        merge_environment({{"HOME", "C:\\Users\\x"}, {"Path", "C:\\w"}}, overrides);
    EXPECT_EQ(merged.entries(), (Entries{{"HOME", "/scratch"}, {"New", "n"}, {"Path", "C:\\w"}}));
}

// `block` is the whole expected text with its NULs, so each row gives its length in UTF-16 units.
struct BlockCase {
    const char* label;
    Entries variables;
    std::wstring block;
};

void PrintTo(const BlockCase& row, std::ostream* out) {
    *out << row.label;
}

class EnvironmentBlock : public ::testing::TestWithParam<BlockCase> {};

TEST_P(EnvironmentBlock, IsNameEqualsValueAndNulPerVariableThenOneMoreNul) {
    EnvironmentOverrides variables;
    for (const auto& [name, value] : GetParam().variables)
        variables.set(name, value);
    PlatformResult<std::wstring> block = build_environment_block(variables);
    ASSERT_TRUE(block.ok());
    EXPECT_EQ(block.value(), GetParam().block);
}

// The row "ordered" counts 8 units for `=C:=C:\` and its NUL, 3 for `A=`, 4 for `b=2` and 1 for
// the last NUL: 16. `=` (0x3D) sorts before `A` (0x41). With no variables the block is still two
// NULs. In "non_ascii" the second character lies beyond U+FFFF and takes a surrogate pair.
INSTANTIATE_TEST_SUITE_P(
    Blocks, EnvironmentBlock,
    ::testing::Values(BlockCase{"empty", {}, std::wstring(L"\0\0", 2)},
                      BlockCase{"one", {{"HOME", "C:\\h"}}, std::wstring(L"HOME=C:\\h\0\0", 11)},
                      BlockCase{"ordered",
                                {{"b", "2"}, {"A", ""}, {"=C:", "C:\\"}},
                                std::wstring(L"=C:=C:\\\0A=\0b=2\0\0", 16)},
                      BlockCase{"non_ascii",
                                {{"N", "\xe6\x97\xa5\xf0\x9f\x94\x94"}},
                                std::wstring(L"N=\x65e5\xd83d\xdd14\0\0", 7)}),
    ByLabel());

TEST(EnvironmentBlock, RefusesANul) {
    // A NUL ends a variable within the block, so one inside a name or a value would cut the entry
    // short and start another.
    for (const auto& [name, value] :
         Entries{{std::string("A\0", 2), "v"}, {"A", std::string("\0", 1)}}) {
        EnvironmentOverrides variables;
        variables.set(name, value);
        PlatformResult<std::wstring> block = build_environment_block(variables);
        ASSERT_FALSE(block.ok());
        EXPECT_EQ(block.error().debug_text(),
                  "Error { kind: InvalidInput, message: \"nul byte found in provided data\" }");
    }
}

TEST(ToolEnvironment, OverrideNamedhomeReplacesHOMEAndKeepsItsSpelling) {
    const ScopedVariable home("HOME", "C:\\suite-home");
    ToolFiles files;
    LaunchDescription description = double_launch({{"home", "C:\\scratch"}});
    files.record_into(description, "record");
    run_or_fail(description);
    std::vector<std::string> homes;
    for (const std::string& entry : files.record("record").texts("env")) {
        // The first five characters are compared as a name, so any casing of `home=` is found,
        // while HOMEDRIVE fails at its fifth character. An entry with nothing after the `=` is
        // skipped.
        if (entry.size() > 5 && environment_name_equal(entry.substr(0, 5), "home="))
            homes.push_back(entry);
    }
    // Exactly one entry: a second one spelled `home` would fail here.
    EXPECT_EQ(homes, std::vector<std::string>{"HOME=C:\\scratch"});
}

}  // namespace
}  // namespace caserun::testing
