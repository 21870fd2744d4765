#pragma once
// Windows command lines and the arguments `CommandLineToArgvW` splits them into, shared by the
// tests of both splitters (the runner's and the tool's): a table of cases, one per rule, and a
// fixed stream of generated lines for comparing a splitter with the system's.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace caserun::testing {

/// A command line and its exact arguments, program name first.
struct CommandLineCase {
    const char* label;
    std::wstring line;
    std::vector<std::wstring> arguments;
};

/// Test names show the label, not the bytes of the case.
inline void PrintTo(const CommandLineCase& row, std::ostream* out) {
    *out << row.label;
}

/// One case per rule of the splitting, and the corners where rules meet.
inline const std::vector<CommandLineCase>& command_line_cases() {
    static const std::vector<CommandLineCase> cases{
        // The program name: no backslash processing, and quotes only around all of it.
        {"program_alone", L"vorn", {L"vorn"}},
        {"program_backslashes_kept",
         LR"(C:\b\vorn.exe new-alarm)",
         {LR"(C:\b\vorn.exe)", L"new-alarm"}},
        {"program_quoted_with_blank",
         LR"("C:\Program Files\vorn.exe" a)",
         {LR"(C:\Program Files\vorn.exe)", L"a"}},
        {"program_quoted_ends_at_next_quote_despite_backslash",
         LR"("C:\b\" a)",
         {LR"(C:\b\)", L"a"}},
        {"program_quoted_ends_at_next_quote_despite_backslashes",
         LR"("C:\b\\" a)",
         {LR"(C:\b\\)", L"a"}},
        {"program_quoted_unclosed_runs_to_the_end", LR"("C:\a b\ c)", {LR"(C:\a b\ c)"}},
        {"program_quoted_empty", LR"("" a)", {L"", L"a"}},
        {"text_after_quoted_program_is_the_first_argument", LR"("p"x "y z")", {L"p", L"x", L"y z"}},
        {"quoted_program_then_quoted_argument", LR"("p""a b")", {L"p", L"a b"}},
        {"program_unquoted_ends_at_a_tab", L"p\ta", {L"p", L"a"}},
        {"program_unquoted_keeps_its_quotes", LR"(a"b c" d)", {LR"(a"b)", L"c d"}},
        {"program_unquoted_quote_does_not_hide_a_blank", LR"(a" b)", {LR"(a")", L"b"}},
        {"leading_blank_gives_an_empty_program", L" a\tb", {L"", L"a", L"b"}},
        {"blanks_alone_give_an_empty_program", L" \t ", {L""}},
        // Blanks and tabs separate; nothing else does.
        {"runs_of_blanks_and_tabs_separate_once", L"p  a \t b\t\tc", {L"p", L"a", L"b", L"c"}},
        {"trailing_blanks_give_no_argument", L"p a \t ", {L"p", L"a"}},
        {"blank_after_the_program_alone", L"p ", {L"p"}},
        {"blanks_before_the_first_argument", L"p \t  a", {L"p", L"a"}},
        {"other_whitespace_does_not_separate", L"p a\nb\vc\rd\fe", {L"p", L"a\nb\vc\rd\fe"}},
        // Quoted parts.
        {"quoted_blanks_and_tabs", L"p \"a b\tc\" d", {L"p", L"a b\tc", L"d"}},
        {"empty_quoted_arguments", LR"(p "" "")", {L"p", L"", L""}},
        {"empty_quoted_argument_last", LR"(p a "")", {L"p", L"a", L""}},
        {"quoted_parts_join_their_neighbours", LR"(p a"b c"d "e"f)", {L"p", L"ab cd", L"ef"}},
        {"unclosed_quote_keeps_blanks_to_the_end", LR"(p "a b  )", {L"p", L"a b  "}},
        {"two_quotes_outside_give_nothing", LR"(p a""b)", {L"p", L"ab"}},
        {"three_quotes_outside_give_a_quote", LR"(p """a""")", {L"p", LR"("a")"}},
        {"four_quotes_leave_the_part_open", LR"(p """" a)", {L"p", LR"(" a)"}},
        {"five_and_six_quotes", LR"(p """"" """""" a)", {L"p", LR"(")", LR"("")", L"a"}},
        {"doubled_quote_inside_gives_a_quote_and_closes",
         LR"(p "a""b c" d)",
         {L"p", LR"(a"b)", L"c d"}},
        {"doubled_quote_inside_at_the_end", LR"(p "a"")", {L"p", LR"(a")"}},
        {"git_path",
         LR"(p "C:/Program Files/Git/gsd-plan-phase 19")",
         {L"p", L"C:/Program Files/Git/gsd-plan-phase 19"}},
        // Backslashes: special only in a run before a double quote.
        {"backslashes_not_before_a_quote_stay",
         LR"(p a\b c\\d e\ f\\)",
         {L"p", LR"(a\b)", LR"(c\\d)", LR"(e\)", LR"(f\\)"}},
        {"backslashes_in_a_quoted_part_stay", LR"(p "a\b\\c\ d")", {L"p", LR"(a\b\\c\ d)"}},
        {"two_backslashes_and_a_quote_open_a_part", LR"(p a\\"b c")", {L"p", LR"(a\b c)"}},
        {"four_backslashes_and_a_quote", LR"(p a\\\\"b c")", {L"p", LR"(a\\b c)"}},
        {"one_backslash_and_a_quote_is_a_literal_quote", LR"(p a\"b c)", {L"p", LR"(a"b)", L"c"}},
        {"three_backslashes_and_a_quote", LR"(p a\\\"b)", {L"p", LR"(a\"b)"}},
        {"five_backslashes_and_a_quote", LR"(p \\\\\")", {L"p", LR"(\\")"}},
        {"backslashes_closing_a_quoted_part", LR"(p "a b\\" c)", {L"p", LR"(a b\)", L"c"}},
        {"escaped_quotes_in_a_quoted_part", LR"(p "say \"hi\" now")", {L"p", LR"(say "hi" now)"}},
        {"escaped_quote_then_a_quote_opens", LR"(p \"" a)", {L"p", LR"(" a)"}},
        {"escaped_quote_then_doubled_quote_inside", LR"(p "\""" a)", {L"p", LR"("")", L"a"}},
        {"even_backslashes_then_doubled_quote_inside", LR"(p "a\\""b c)", {L"p", LR"(a\"b)", L"c"}},
        {"backslashes_before_a_separator", LR"(p a\\ b\ )", {L"p", LR"(a\\)", LR"(b\)"}},
        {"quoted_argument_the_launcher_writes",
         LR"("C:\b\vorn.exe" "" "a b\\" a\"b +1h)",
         {LR"(C:\b\vorn.exe)", L"", LR"(a b\)", LR"(a"b)", L"+1h"}},
        // Other units pass through, unpaired surrogates included.
        {"non_ascii",
         L"p \x00e9t\x00e9 \x4e2d \xd83d\xdd14",
         {L"p", L"\x00e9t\x00e9", L"\x4e2d", L"\xd83d\xdd14"}},
        {"unpaired_surrogates",
         L"\xdc00p\xd800 \"\xd800 x\" \xdfff\\ a\xd83d",
         {L"\xdc00p\xd800", L"\xd800 x", L"\xdfff\\", L"a\xd83d"}},
        {"unpaired_surrogate_in_a_quoted_program", L"\"\xdbff\" \xdc00", {L"\xdbff", L"\xdc00"}},
    };
    return cases;
}

/// `count` command lines mixing quotes, backslashes, blanks, tabs, letters, non-ASCII and
/// unpaired surrogates, the same on every run and platform. None is empty.
inline std::vector<std::wstring> generated_command_lines(std::size_t count) {
    // Weighted toward the units the rules are about; a surrogate pair is one piece, so that both
    // paired and lone surrogates occur.
    static constexpr std::wstring_view units[] = {
        L"\"",     L"\"",           L"\"",     L"\\",     L"\\",     L"\\", L"\\\\", L" ",
        L" ",      L"\t",           L"  ",     L"a",      L"b",      L"x",  L"-",    L"\x00e9",
        L"\x4e2d", L"\xd83d\xdd14", L"\xd800", L"\xdc00", L"\xdbff", L"\n", L"\"\"",
    };
    std::mt19937 random(20261220);
    std::vector<std::wstring> lines;
    lines.reserve(count);
    while (lines.size() < count) {
        // Raw draws: the distributions of the standard library may differ between libraries.
        const std::size_t length = 1 + random() % 24;
        std::wstring line;
        for (std::size_t i = 0; i < length; ++i)
            line += units[random() % std::size(units)];
        lines.push_back(std::move(line));
    }
    return lines;
}

/// `text` in double quotes, with `"` and `\` escaped and every unit outside printable ASCII
/// written as `\u{...}` in hexadecimal, so that unpaired surrogates show.
inline std::string shown_units(std::wstring_view text) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string shown = "\"";
    for (const wchar_t unit : text) {
        const auto value = static_cast<std::uint32_t>(unit);
        if (unit == L'"' || unit == L'\\') {
            shown += '\\';
            shown += static_cast<char>(unit);
        } else if (value >= 0x20 && value < 0x7f) {
            shown += static_cast<char>(unit);
        } else {
            std::string hex;
            for (std::uint32_t rest = value; rest != 0 || hex.empty(); rest >>= 4)
                hex.insert(hex.begin(), digits[rest & 0xf]);
            shown += "\\u{" + hex + "}";
        }
    }
    return shown + "\"";
}

/// The arguments as `{"a", "b"}`, each written as `shown_units` writes it.
inline std::string shown_arguments(const std::vector<std::wstring>& arguments) {
    std::string shown = "{";
    for (std::size_t i = 0; i < arguments.size(); ++i)
        shown += (i == 0 ? "" : ", ") + shown_units(arguments[i]);
    return shown + "}";
}

}  // namespace caserun::testing
