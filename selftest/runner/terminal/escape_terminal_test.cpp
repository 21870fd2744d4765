/*
 * Gives the escape terminal small hand-made terminfo descriptions and compares the exact bytes its
 * colour and reset operations write. `description_with` builds a description, and `written` runs
 * colours and a reset on a new terminal over a recording writer. Most strings are readable markers
 * instead of real escape sequences, so the output shows which capability was expanded and with
 * which parameter.
 */
#include "runner/terminal/escape_terminal.h"

#include <gtest/gtest.h>

#include "selftest/support/recording_writer.h"

namespace caserun {
namespace {

using testing::RecordingWriter;

TerminfoDescription description_with(std::optional<std::int32_t> colours,
                                     std::map<std::string, std::string, std::less<>> strings) {
    TerminfoDescription description;
    description.names = {"demo"};
    // Without a value the number is left out altogether, which is a different input from a count
    // of 0.
    if (colours)
        description.numbers.emplace("colors", *colours);
    description.strings = std::move(strings);
    return description;
}

// `%p1%d` prints the first parameter in decimal, so colour 7 becomes `<fg 7>`.
const std::map<std::string, std::string, std::less<>> ansi_colours = {
    {"setaf", "<fg %p1%d>"}, {"setab", "<bg %p1%d>"}, {"sgr0", "<sgr0>"}};

// What a run of colour operations writes: each colour in turn, then a reset.
std::string written(TerminfoDescription description, std::initializer_list<int> colours) {
    std::string record;
    auto terminal =
        make_escape_terminal(std::make_unique<RecordingWriter>(record), std::move(description));
    for (int colour : colours) {
        EXPECT_TRUE(terminal->set_foreground(colour).ok());
        // The bar closes each colour's output, so a colour that writes nothing still shows as an
        // empty place.
        record += "|";
    }
    EXPECT_TRUE(terminal->reset_colour().ok());
    return record;
}

// The `colors` number counts only when both `setaf` and `setab` are present; otherwise the result
// is 0.
TEST(EscapeTerminal, ColourCountNeedsBothColourStrings) {
    EXPECT_EQ(colour_count_of(description_with(8, ansi_colours)), 8);
    EXPECT_EQ(colour_count_of(description_with(std::nullopt, ansi_colours)), 0);
    EXPECT_EQ(colour_count_of(description_with(8, {{"setaf", "x"}, {"sgr0", "y"}})), 0);
    EXPECT_EQ(colour_count_of(description_with(8, {{"setab", "x"}, {"sgr0", "y"}})), 0);
}

// A colour below the count is written as it is. One from 8 to 15 that is not below it drops by 8,
// and is written only if the result is below the count. With 8 colours, 15 becomes 7 and 16 writes
// nothing; with 2, 8 becomes 0 but 15 becomes 7 and writes nothing. The calls still succeed.
TEST(EscapeTerminal, BrightColoursFallBackBelowTheColourCount) {
    struct Row {
        std::optional<std::int32_t> colours;
        const char* expected;
    };
    const Row rows[] = {
        {256, "<fg 1>|<fg 7>|<fg 8>|<fg 15>|<fg 16>|<sgr0>"},
        {16, "<fg 1>|<fg 7>|<fg 8>|<fg 15>||<sgr0>"},
        {8, "<fg 1>|<fg 7>|<fg 0>|<fg 7>||<sgr0>"},
        {2, "<fg 1>||<fg 0>|||<sgr0>"},
        {0, "|||||<sgr0>"},
        {std::nullopt, "|||||<sgr0>"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(written(description_with(row.colours, ansi_colours), {1, 7, 8, 15, 16}),
                  row.expected)
            << row.colours.value_or(-1);
    }
    EXPECT_EQ(written(description_with(8, ansi_colours), {-1}), "|<sgr0>");
}

// The chosen string is expanded, not copied. `sgr` gets zeros as parameters: `%p1` is false, so
// `;1` is left out, and `%p9%d` prints 0, giving `B0`. With none of the three strings, a reset
// writes nothing and succeeds.
TEST(EscapeTerminal, ResetUsesTheFirstOfSgr0SgrOp) {
    using Strings = std::map<std::string, std::string, std::less<>>;
    struct Row {
        Strings strings;
        const char* expected;
    };
    const Row rows[] = {
        {{{"sgr0", "A"}, {"sgr", "B%?%p1%t;1%;"}, {"op", "C"}}, "A"},
        {{{"sgr", "B%?%p1%t;1%;%p9%d"}, {"op", "C"}}, "B0"},
        {{{"op", "C%%"}}, "C%"},
        {{{"bold", "D"}}, ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(written(description_with(8, row.strings), {}), row.expected);
    }
}

TEST(EscapeTerminal, PaddingRequestsAreNotWritten) {
    EXPECT_EQ(written(description_with(8, {{"setaf", "<fg %p1%d>$<2>"},
                                           {"setab", "<bg>"},
                                           {"sgr0", "$<5.5*/><sgr0>$<x>$<>$<3"}}),
                      {1}),
              "<fg 1>|<sgr0>$<x>$<>$<3");
}

TEST(EscapeTerminal, PassesBytesAndFlushesThrough) {
    std::string record;
    auto terminal = make_escape_terminal(
        std::make_unique<RecordingWriter>(record, RecordingWriter::Options{}.marking_flushes()),
        description_with(8, ansi_colours));
    EXPECT_TRUE(terminal->is_terminal_writer());
    ASSERT_TRUE(terminal->write("test a ... ").ok());
    ASSERT_TRUE(terminal->set_foreground(2).ok());
    ASSERT_TRUE(terminal->write("ok").ok());
    ASSERT_TRUE(terminal->reset_colour().ok());
    ASSERT_TRUE(terminal->flush().ok());
    // Unlike the Windows console, colours travel in the byte stream, so the only flush is the one
    // asked for.
    EXPECT_EQ(record, "test a ... <fg 2>ok<sgr0>[flush]");
}

// Static variables belong to the terminal: one expansion's `%P` is seen by the next.
TEST(EscapeTerminal, KeepsStaticVariablesBetweenOperations) {
    auto description = description_with(
        8, {{"setaf", "%gC%{1}%+%PC%gC%d;%p1%d "}, {"setab", "x"}, {"sgr0", "%gC%d"}});
    // Each `setaf` adds 1 to static variable `C`, then prints it before the colour: `1;5 `, then
    // `2;6 `. The reset only reads `C` and prints 2.
    EXPECT_EQ(written(std::move(description), {5, 6}), "1;5 |2;6 |2");
}

TEST(EscapeTerminal, ExpansionAndWriteErrorsReachTheCaller) {
    std::string record;
    // `%+` finds one operand where it needs two, and `%'x` lacks its closing quote. Both
    // expansions fail before any byte reaches the writer.
    auto terminal = make_escape_terminal(
        std::make_unique<RecordingWriter>(record),
        description_with(8, {{"setaf", "%p1%+"}, {"setab", "x"}, {"sgr0", "%'x"}}));
    auto colour = terminal->set_foreground(1);
    ASSERT_FALSE(colour.ok());
    EXPECT_EQ(colour.error().kind(), ErrorKind::InvalidData);
    auto reset = terminal->reset_colour();
    ASSERT_FALSE(reset.ok());
    EXPECT_EQ(reset.error().kind(), ErrorKind::InvalidData);
    EXPECT_EQ(record, "");

    // Here the expansion succeeds and the write fails, so the writer's own error kind comes back.
    auto refusing = make_escape_terminal(
        std::make_unique<RecordingWriter>(record, RecordingWriter::Options{}.failing_at(1)),
        description_with(8, ansi_colours));
    auto refused = refusing->set_foreground(1);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind(), ErrorKind::BrokenPipe);
}

}  // namespace
}  // namespace caserun
