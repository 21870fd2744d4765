// The help text, byte for byte, and the layout rules of its option items.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "runner/options/help_text.h"
#include "runner/options/option_table.h"
#include "selftest/support/golden.h"

namespace caserun {
namespace {

// The whole help text for the program path "C:\\suites\\new_alarm_intake.exe".
constexpr std::string_view help_golden = "help_text";

// Everything after the usage line.
std::string help_body() {
    const std::string text = testing::golden_text(help_golden);
    return text.substr(text.find('\n') + 1);
}

TEST(HelpText, IsTheUsageLineThenEveryVisibleOptionThenTheFixedText) {
    EXPECT_TRUE(
        testing::matches_golden(help_golden, help_text("C:\\suites\\new_alarm_intake.exe")));
}

TEST(HelpText, UsageLineShowsTheProgramPathAsPassed) {
    const struct {
        std::optional<std::string_view> program_path;
        std::string_view shown;
    } rows[] = {
        {std::nullopt, "..."},
        {"", ""},
        {"./suites/new_alarm_intake --list", "./suites/new_alarm_intake --list"},
        // Not valid UTF-8: each ill-formed part is shown as U+FFFD.
        {"a\xff\xed\xa0\x80"
         "b",
         "a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"
         "b"},
    };
    const std::string body = help_body();
    for (const auto& row : rows) {
        EXPECT_EQ(help_text(row.program_path),
                  "Usage: " + std::string(row.shown) + " [OPTIONS] [FILTERS...]\n" + body)
            << row.shown;
    }
}

TEST(HelpItem, ShortAndLongNamesShareColumnsAndShortItemsArePaddedTo24) {
    EXPECT_EQ(help_item(option_row(OptionId::help)),
              "    -h, --help          Display this message");
    EXPECT_EQ(help_item(option_row(OptionId::ignored)),
              "        --ignored       Run only ignored tests");
}

TEST(HelpItem, AnItemOf24OrMoreCharactersEndsItsLine) {
    EXPECT_EQ(help_item(option_row(OptionId::include_ignored)),
              "        --include-ignored \n"
              "                        Run ignored and not ignored tests");
}

TEST(HelpItem, DescriptionLinesAreFilledSeparatelyWithSingleBlanks) {
    EXPECT_EQ(help_item(option_row(OptionId::color)),
              "        --color auto|always|never\n"
              "                        Configure coloring of output:\n"
              "                        auto = colorize if stdout is a tty and tests are run\n"
              "                        on serially (default);\n"
              "                        always = always colorize output;\n"
              "                        never = never colorize output;");
}

TEST(HelpItem, LayoutRules) {
    const struct {
        OptionRow row;
        std::string_view expected;
    } rows[] = {
        // 23 characters: one blank of padding.
        {{OptionId::unstable, "x", "", "sixteen-chars-ab", OptionKind::option, "d"},
         "    -x sixteen-chars-ab d"},
        // Exactly 24 characters with the blank after the long name: its own line.
        {{OptionId::test, "", "thirteen-char", "", OptionKind::flag, "d"},
         "        --thirteen-char \n                        d"},
        {{OptionId::logfile, "o", "out", "FILE", OptionKind::option, "d"},
         "    -o, --out FILE      d"},
        // Rows of exactly 54 characters, and a word longer than that alone on its row.
        {{OptionId::test, "", "t", "", OptionKind::flag,
          "aaaaaaaaa bbbbbbbbb ccccccccc ddddddddd eeeeeeeee ffff gg a-word-of-sixty-characters-"
          "that-fits-on-no-row-of-fifty-four z"},
         "        --t             aaaaaaaaa bbbbbbbbb ccccccccc ddddddddd eeeeeeeee ffff\n"
         "                        gg\n"
         "                        a-word-of-sixty-characters-that-fits-on-no-row-of-fifty-four\n"
         "                        z"},
        // Surrounding blanks are trimmed, blank lines give no row, runs of blanks shrink.
        {{OptionId::test, "", "t", "", OptionKind::flag, "\n  one \t two\n\n   \nthree  \n"},
         "        --t             one two\n                        three"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(help_item(row.row), row.expected);
    }
}

}  // namespace
}  // namespace caserun
