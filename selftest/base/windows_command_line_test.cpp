// The command line a Windows tool receives, byte for byte.

#include <gtest/gtest.h>

#include "base/utf16.h"
#include "base/windows_command_line.h"
#include "selftest/support/double_runs.h"

namespace caserun::testing {
namespace {

// `arguments` leaves out the program, which is the same for each row, while `line` is the whole
// expected command line with the program in front.
struct LineCase {
    const char* label;
    std::vector<std::string> arguments;
    std::wstring line;
};

// Shows a row by its label in test names and failures.
void PrintTo(const LineCase& row, std::ostream* out) {
    *out << row.label;
}

class CommandLine : public ::testing::TestWithParam<LineCase> {};

// The result is asserted before its value is read, so a refused line ends the test there.
TEST_P(CommandLine, QuotesOnlyWhatNeedsIt) {
    PlatformResult<std::wstring> line =
        build_command_line(L"C:\\b\\vorn.exe", GetParam().arguments);
    ASSERT_TRUE(line.ok());
    EXPECT_EQ(line.value(), GetParam().line);
}

// Only an empty argument, a blank or a tab brings quotes around an argument; a newline does not. A
// quote inside is escaped with a backslash either way. Backslashes are doubled only where a quote
// follows: two before a quote become four, plus one for the quote itself. The closing quote counts
// too, so `a b\` ends in two backslashes, while the unquoted `a\` keeps its one.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLine,
    ::testing::Values(
        LineCase{"no_arguments", {}, L"\"C:\\b\\vorn.exe\""},
        LineCase{"plain_arguments_stay_unquoted",
                 {"new-alarm", "test-id", "+1h"},
                 L"\"C:\\b\\vorn.exe\" new-alarm test-id +1h"},
        LineCase{"empty_argument", {""}, L"\"C:\\b\\vorn.exe\" \"\""},
        LineCase{"blank_and_tab", {"a b", "a\tb"}, L"\"C:\\b\\vorn.exe\" \"a b\" \"a\tb\""},
        LineCase{"git_path",
                 {"C:/Program Files/Git/gsd-plan-phase 19"},
                 L"\"C:\\b\\vorn.exe\" \"C:/Program Files/Git/gsd-plan-phase 19\""},
        LineCase{"quote_without_blank", {"a\"b"}, L"\"C:\\b\\vorn.exe\" a\\\"b"},
        LineCase{"quote_after_backslashes", {"a\\\\\"b"}, L"\"C:\\b\\vorn.exe\" a\\\\\\\\\\\"b"},
        LineCase{"quoted_with_quote", {"say \"hi\""}, L"\"C:\\b\\vorn.exe\" \"say \\\"hi\\\"\""},
        LineCase{"trailing_backslash_with_blank", {"a b\\"}, L"\"C:\\b\\vorn.exe\" \"a b\\\\\""},
        LineCase{
            "trailing_backslashes_with_blank", {"a b\\\\"}, L"\"C:\\b\\vorn.exe\" \"a b\\\\\\\\\""},
        LineCase{"trailing_backslash_unquoted", {"a\\"}, L"\"C:\\b\\vorn.exe\" a\\"},
        LineCase{"inner_backslashes_unchanged",
                 {"C:\\dir\\x y"},
                 L"\"C:\\b\\vorn.exe\" \"C:\\dir\\x y\""},
        LineCase{"other_whitespace_causes_no_quoting", {"a\nb\vc"}, L"\"C:\\b\\vorn.exe\" a\nb\vc"},
        LineCase{"non_ascii",
                 {"\xc3\xa9 \xf0\x9f\x94\x94"},
                 L"\"C:\\b\\vorn.exe\" \"\x00e9 \xd83d\xdd14\""}),
    ByLabel());

// The program goes between quotes exactly as written, even a quote in it.
TEST(CommandLine, ProgramIsNotEscaped) {
    // The program ends in a backslash that is not doubled before the closing quote, unlike in an
    // argument.
    PlatformResult<std::wstring> line = build_command_line(L"a\\\"b c\\", {"x"});
    ASSERT_TRUE(line.ok());
    EXPECT_EQ(line.value(), L"\"a\\\"b c\\\" x");
}

// A NUL would end the line early for a reader of NUL-terminated text, so it is refused in the
// program and in the arguments, with the same error.
TEST(CommandLine, RefusesANul) {
    const std::string refusal =
        "Error { kind: InvalidInput, message: \"nul byte found in provided data\" }";
    PlatformResult<std::wstring> in_argument =
        build_command_line(L"p", {"ok", std::string("a\0", 2)});
    // The explicit length of 2 keeps the NUL in the string; the literal alone would give just `a`.
    ASSERT_FALSE(in_argument.ok());
    EXPECT_EQ(in_argument.error().debug_text(), refusal);
    PlatformResult<std::wstring> in_program = build_command_line(std::wstring(L"p\0", 2), {});
    ASSERT_FALSE(in_program.ok());
    EXPECT_EQ(in_program.error().debug_text(), refusal);
}

}  // namespace
}  // namespace caserun::testing
