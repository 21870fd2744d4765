#include "runner/terminal/terminfo_expand.h"

#include <gtest/gtest.h>

#include "selftest/runner/terminal/expansion_cases.h"

namespace caserun {
namespace {

PlatformResult<std::string> expand(std::string_view capability,
                                   std::vector<TerminfoValue> parameters = {}) {
    TerminfoStaticVariables statics;
    return expand_terminfo(capability, parameters, statics);
}

TEST(TerminfoExpand, ExpandsEveryDirective) {
    for (const auto& row : testing::expansion_cases()) {
        auto expanded = expand(row.capability, row.parameters);
        ASSERT_TRUE(expanded.ok()) << row.capability << ": " << expanded.error().debug_text();
        EXPECT_EQ(*expanded, row.expected) << row.capability;
    }
}

// The `+` flag after `:`, as the manual describes it; the system's own expansion reads these
// strings differently, so they are not among the shared rows.
TEST(TerminfoExpand, PlusFlagAfterColon) {
    auto positive = expand("%p1%:+d|%p1%:+5.3d|%p1%:-+5d|", {7});
    ASSERT_TRUE(positive.ok());
    EXPECT_EQ(*positive, "+7| +007|+7   |");
    auto negative = expand("%p1%:+d|%p1%:-+5d|", {-3});
    ASSERT_TRUE(negative.ok());
    EXPECT_EQ(*negative, "-3|-3   |");
}

// As printf's %c, a zero gives a NUL byte; the text is bytes, not a C string.
TEST(TerminfoExpand, CharacterOfZeroIsNul) {
    auto expanded = expand("<%p1%c>", {0});
    ASSERT_TRUE(expanded.ok());
    EXPECT_EQ(*expanded, std::string("<\0>", 3));
}

TEST(TerminfoExpand, StaticVariablesOutliveOneExpansionAndDynamicOnesDoNot) {
    TerminfoStaticVariables statics;
    std::vector<TerminfoValue> seven{7};
    ASSERT_TRUE(expand_terminfo("%p1%PA%p1%Pa", seven, statics).ok());
    auto later = expand_terminfo("%gA%d,%ga%d", {}, statics);
    ASSERT_TRUE(later.ok());
    EXPECT_EQ(*later, "7,0");
    TerminfoStaticVariables other;
    auto elsewhere = expand_terminfo("%gA%d", {}, other);
    ASSERT_TRUE(elsewhere.ok());
    EXPECT_EQ(*elsewhere, "0");
}

TEST(TerminfoExpand, RefusesMalformedStringsAsInvalidData) {
    const char* malformed[] = {
        "%",               // ends after the percent
        "%d",              // empty stack
        "%p1%+",           // one operand short
        "%p0%d",           // parameter 0
        "%p",              // parameter number missing
        "%P1",             // not a variable name
        "%g",              // variable name missing
        "%'a",             // unterminated character constant
        "%{12",            // unterminated number
        "%{}",             // empty number
        "%{99999999999}",  // beyond 32 bits
        "%z",              // unknown directive
        "%5",              // format without conversion
        "%:-5c",           // flags on %c
    };
    for (const char* text : malformed) {
        auto expanded = expand(text, {1});
        ASSERT_FALSE(expanded.ok()) << text;
        EXPECT_EQ(expanded.error().kind(), ErrorKind::InvalidData) << text;
    }
}

TEST(TerminfoExpand, RefusesTextWhereANumberIsNeeded) {
    for (const char* text : {"%p1%d", "%p1%{1}%+%d", "%p1%c", "%p1%t%;", "%p1%!"}) {
        auto expanded = expand(text, {std::string("abc")});
        ASSERT_FALSE(expanded.ok()) << text;
        EXPECT_EQ(expanded.error().kind(), ErrorKind::InvalidData) << text;
    }
    EXPECT_FALSE(expand("%d", std::vector<TerminfoValue>(10, 1)).ok()) << "ten parameters";
}

// Hostile strings can neither grow the result nor the stack without bound.
TEST(TerminfoExpand, BoundsResultAndStack) {
    auto wide = expand("%p1%70000d", {1});
    ASSERT_FALSE(wide.ok());
    EXPECT_EQ(wide.error().kind(), ErrorKind::InvalidData);
    std::string repeated;
    for (int i = 0; i < 20; ++i)
        repeated += "%p1%4000d";
    ASSERT_FALSE(expand(repeated, {1}).ok()) << "80000 bytes";
    std::string deep;
    for (int i = 0; i < 65; ++i)
        deep += "%{1}";
    ASSERT_FALSE(expand(deep).ok()) << "65 values";
    auto fits = expand(deep.substr(4));
    EXPECT_TRUE(fits.ok()) << "64 values";
    auto limit = expand("%p1%65536d", {1});
    ASSERT_TRUE(limit.ok());
    EXPECT_EQ(limit->size(), terminfo_expansion_limit);
}

}  // namespace
}  // namespace caserun
