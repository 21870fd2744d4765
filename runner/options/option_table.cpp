/*
 * Holds the command-line options as compile-time data, with lookups by id and by name. The order
 * of the rows matches the enumeration, which lets an id serve as an index, and it is also the
 * order of the help entries and of the check for repeated options. Names are stored without
 * dashes, and an empty name means that the option lacks that form. The rows last for the whole
 * program, so the pointers and references handed out stay valid.
 */
#include "runner/options/option_table.h"

#include <array>

namespace caserun {

namespace {

using enum OptionKind;

// Each row gives the id, short name, long name, value name, kind and description, and at the end,
// where needed, the mark that hides it. A hidden row is scanned like the others and only left out
// of the help. A line break in a description starts a new help row, blank lines vanish there, and
// longer lines are refilled, so the texts need no wrapping by hand.
constexpr std::array<OptionRow, option_count> rows{{
    {OptionId::include_ignored, "", "include-ignored", "", flag,
     "Run ignored and not ignored tests"},
    {OptionId::ignored, "", "ignored", "", flag, "Run only ignored tests"},
    {OptionId::force_run_in_process, "", "force-run-in-process", "", flag,
     "Forces tests to run in-process, even in a build that aborts on failure"},
    {OptionId::exclude_should_panic, "", "exclude-should-panic", "", flag,
     "Excludes tests marked as should_panic"},
    {OptionId::test, "", "test", "", flag, "Run tests and not benchmarks"},
    {OptionId::bench, "", "bench", "", flag, "Run benchmarks instead of tests"},
    {OptionId::list, "", "list", "", flag, "List all tests and benchmarks"},
    {OptionId::fail_fast, "", "fail-fast", "", flag,
     "Don't start new tests after the first failure"},
    {OptionId::help, "h", "help", "", flag, "Display this message"},
    {OptionId::logfile, "", "logfile", "PATH", option,
     "Write logs to the specified file (deprecated)"},
    {OptionId::no_capture, "", "no-capture", "", flag,
     "don't capture stdout/stderr of each task, allow printing directly"},
    {OptionId::test_threads, "", "test-threads", "n_threads", option,
     "Number of threads used for running tests in parallel"},
    {OptionId::skip, "", "skip", "FILTER", multi,
     "Skip tests whose names contain FILTER (this flag can be used multiple times)"},
    {OptionId::quiet, "q", "quiet", "", flag,
     "Display one character per test instead of one line. Alias to --format=terse"},
    {OptionId::exact, "", "exact", "", flag, "Exactly match filters rather than by substring"},
    {OptionId::color, "", "color", "auto|always|never", option,
     "Configure coloring of output:\n"
     "auto   = colorize if stdout is a tty and tests are run on serially (default);\n"
     "always = always colorize output;\n"
     "never  = never colorize output;"},
    {OptionId::format, "", "format", "pretty|terse|json|junit", option,
     "Configure formatting of output:\n"
     "pretty = Print verbose output;\n"
     "terse  = Display one character per test;\n"
     "json   = Output a json document;\n"
     "junit  = Output a JUnit document"},
    {OptionId::show_output, "", "show-output", "", flag,
     "Show captured stdout of successful tests"},
    {OptionId::unstable, "Z", "", "unstable-options", option,
     "Enable development-only flags:\n"
     "unstable-options = Allow use of experimental features"},
    {OptionId::report_time, "", "report-time", "", flag,
     "Show execution time of each test.\n"
     "\n"
     "The thresholds for colouring the times come from the variables CASERUN_UNIT_TIME, "
     "CASERUN_INTEGRATION_TIME and CASERUN_DOCTEST_TIME, one for each kind of test.\n"
     "\n"
     "Each holds `WARN_TIME,CRITICAL_TIME` in milliseconds: for example `500,2000` warns "
     "after 0.5 seconds and marks the time critical after 2 seconds.\n"
     "\n"
     "Not available for --format=terse"},
    {OptionId::ensure_time, "", "ensure-time", "", flag,
     "Treat excess of the test execution time limit as error.\n"
     "\n"
     "The limits come from the same variables as for --report-time (CASERUN_UNIT_TIME, "
     "CASERUN_INTEGRATION_TIME and CASERUN_DOCTEST_TIME), each holding "
     "`WARN_TIME,CRITICAL_TIME` in milliseconds.\n"
     "\n"
     "The critical time is the limit a test must not exceed: a test that passes but runs for "
     "its critical time or longer fails."},
    {OptionId::shuffle, "", "shuffle", "", flag, "Run tests in random order"},
    {OptionId::shuffle_seed, "", "shuffle-seed", "SEED", option,
     "Run tests in random order; seed the random number generator with SEED"},
    {OptionId::nocapture, "", "nocapture", "", flag, "Deprecated, use `--no-capture`", true},
}};

// The enumeration and the rows must not drift apart.
constexpr bool ids_match_positions() {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // For example `ignored` is the second row, so its enumeration value has to be 1.
        if (static_cast<std::size_t>(rows[i].id) != i)
            return false;
    }
    return true;
}
// Evaluated while compiling, so a misplaced row stops the build. Without it, `option_row` could
// return the row of another option, and an error message would then name the wrong one.
static_assert(ids_match_positions());

}  // namespace

std::span<const OptionRow, option_count> option_table() {
    return rows;
}

const OptionRow& option_row(OptionId id) {
    // There is no range check, so `id` must be one of the enumeration's real values and not
    // `option_count` or a number cast to the type.
    return rows[static_cast<std::size_t>(id)];
}

const OptionRow* find_long_option(std::string_view name) {
    // `unstable` has an empty long name. For the argument `--=x` the scanner looks up an empty
    // name, which would match that row without this test.
    if (name.empty())
        return nullptr;
    for (const OptionRow& row : rows) {
        // Compares whole names, so a shortened `--includ` is not accepted. Hidden rows match as
        // well, which keeps `--nocapture` working.
        if (row.long_name == name)
            return &row;
    }
    return nullptr;
}

const OptionRow* find_short_option(std::string_view name) {
    // The first row has no short name, so an empty name would match it.
    if (name.empty())
        return nullptr;
    for (const OptionRow& row : rows) {
        // Case counts: `Z` is found and `z` is not.
        if (row.short_name == name)
            return &row;
    }
    // Null means that no row has the name; the scanner turns it into its "Unrecognized option"
    // message.
    return nullptr;
}

}  // namespace caserun
