// The help text, byte for byte, and the layout rules of its option items.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "runner/options/help_text.h"
#include "runner/options/option_table.h"

namespace caserun {
namespace {

// Everything after the usage line.
constexpr std::string_view help_body =
    "\n"
    "Options:\n"
    "        --include-ignored \n"
    "                        Run ignored and not ignored tests\n"
    "        --ignored       Run only ignored tests\n"
    "        --force-run-in-process \n"
    "                        Forces tests to run in-process, even in a build that\n"
    "                        aborts on failure\n"
    "        --exclude-should-panic \n"
    "                        Excludes tests marked as should_panic\n"
    "        --test          Run tests and not benchmarks\n"
    "        --bench         Run benchmarks instead of tests\n"
    "        --list          List all tests and benchmarks\n"
    "        --fail-fast     Don't start new tests after the first failure\n"
    "    -h, --help          Display this message\n"
    "        --logfile PATH  Write logs to the specified file (deprecated)\n"
    "        --no-capture    don't capture stdout/stderr of each task, allow\n"
    "                        printing directly\n"
    "        --test-threads n_threads\n"
    "                        Number of threads used for running tests in parallel\n"
    "        --skip FILTER   Skip tests whose names contain FILTER (this flag can\n"
    "                        be used multiple times)\n"
    "    -q, --quiet         Display one character per test instead of one line.\n"
    "                        Alias to --format=terse\n"
    "        --exact         Exactly match filters rather than by substring\n"
    "        --color auto|always|never\n"
    "                        Configure coloring of output:\n"
    "                        auto = colorize if stdout is a tty and tests are run\n"
    "                        on serially (default);\n"
    "                        always = always colorize output;\n"
    "                        never = never colorize output;\n"
    "        --format pretty|terse|json|junit\n"
    "                        Configure formatting of output:\n"
    "                        pretty = Print verbose output;\n"
    "                        terse = Display one character per test;\n"
    "                        json = Output a json document;\n"
    "                        junit = Output a JUnit document\n"
    "        --show-output   Show captured stdout of successful tests\n"
    "    -Z unstable-options Enable development-only flags:\n"
    "                        unstable-options = Allow use of experimental features\n"
    "        --report-time   Show execution time of each test.\n"
    "                        The thresholds for colouring the times come from the\n"
    "                        variables CASERUN_UNIT_TIME, CASERUN_INTEGRATION_TIME\n"
    "                        and CASERUN_DOCTEST_TIME, one for each kind of test.\n"
    "                        Each holds `WARN_TIME,CRITICAL_TIME` in milliseconds:\n"
    "                        for example `500,2000` warns after 0.5 seconds and\n"
    "                        marks the time critical after 2 seconds.\n"
    "                        Not available for --format=terse\n"
    "        --ensure-time   Treat excess of the test execution time limit as\n"
    "                        error.\n"
    "                        The limits come from the same variables as for\n"
    "                        --report-time (CASERUN_UNIT_TIME,\n"
    "                        CASERUN_INTEGRATION_TIME and CASERUN_DOCTEST_TIME),\n"
    "                        each holding `WARN_TIME,CRITICAL_TIME` in\n"
    "                        milliseconds.\n"
    "                        The critical time is the limit a test must not exceed:\n"
    "                        a test that passes but runs for its critical time or\n"
    "                        longer fails.\n"
    "        --shuffle       Run tests in random order\n"
    "        --shuffle-seed SEED\n"
    "                        Run tests in random order; seed the random number\n"
    "                        generator with SEED\n"
    "\n"
    "\n"
    "The FILTER string is tested against the name of all tests, and only those\n"
    "tests whose names contain the filter are run. Multiple filter strings may\n"
    "be passed, which will run all tests matching any of the filters.\n"
    "\n"
    "By default, all tests are run in parallel. This can be altered with the\n"
    "--test-threads flag when running tests (set it to 1).\n"
    "\n"
    "By default, the tests are run in alphabetical order. Use --shuffle to run\n"
    "the tests in random order. Pass the generated \"shuffle seed\" to\n"
    "--shuffle-seed to run the tests in the same order again. Note that\n"
    "--shuffle and --shuffle-seed do not affect whether the tests are run in\n"
    "parallel.\n"
    "\n"
    "All tests have their standard output and standard error captured by default.\n"
    "This can be overridden with the --no-capture flag to a value other than \"0\".\n"
    "Logging is not captured by default.\n"
    "\n"
    "Test Attributes:\n"
    "\n"
    "    `CASERUN_TEST(name)` - Declares a test case: a function that takes no\n"
    "                           arguments and passes by returning.\n"
    "    `CASERUN_BENCH(name, bencher)` - Declares a benchmark: a function that takes\n"
    "                                     one argument, the benchmark timing handle\n"
    "                                     (caserun::Bencher& bencher).\n"
    "    `CASERUN_TEST_SHOULD_PANIC(name)` - Declares a test case that passes only if\n"
    "                                        its body aborts. An expected text may be\n"
    "                                        given, which the failure message must\n"
    "                                        contain:\n"
    "                                        CASERUN_TEST_SHOULD_PANIC(name, \"text\").\n"
    "    `CASERUN_TEST_IGNORED(name, \"reason\")` - Declares a test case that is not\n"
    "                                             run in normal test runs.\n"
    "                                             "
    "Running with --ignored or --include-ignored will run\n"
    "                                             these tests.\n";

TEST(HelpText, IsTheUsageLineThenEveryVisibleOptionThenTheFixedText) {
    EXPECT_EQ(help_text("C:\\suites\\new_alarm_intake.exe"),
              "Usage: C:\\suites\\new_alarm_intake.exe [OPTIONS] [FILTERS...]\n" +
                  std::string(help_body));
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
    for (const auto& row : rows) {
        EXPECT_EQ(help_text(row.program_path), "Usage: " + std::string(row.shown) +
                                                   " [OPTIONS] [FILTERS...]\n" +
                                                   std::string(help_body))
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
