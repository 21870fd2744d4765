// `parse_command_line` called directly, with the variables it reads under the test's control.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "runner/options/command_line.h"
#include "runner/options/help_text.h"
#include "selftest/support/scoped_env.h"

namespace caserun {
namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

// Keeps what the parser writes instead of sending it to the standard streams.
class RecordingOutput final : public ParserOutput {
  public:
    // Appends, so help written twice would show up as doubled text in a comparison. The empty
    // result means success; BrokenOutput further down covers the failing case.
    PlatformResult<void> write_help(std::string_view text) override {
        help += text;
        return {};
    }
    void write_warning(std::string_view text) override { warnings += text; }

    std::string help;
    std::string warnings;
};

// The outcome together with what was written on the way to it, so that a test can check the result
// and the absence of output from one value.
struct Parsed {
    ParseOutcome outcome;
    std::string help;
    std::string warnings;
};

// Parses "suite" followed by `args`, with only the variables of `env` set.
Parsed parse(const std::vector<std::string>& args, const Env& env = {}) {
    // Constructed in each call before the settings are made, and in scope until the parser has
    // returned. The rows of a table depend on it to stay independent of each other.
    testing::ParserEnvironment environment;
    for (const auto& [name, value] : env)
        environment.set(name, value);
    // The program path is argument 0, so args[0] is argument 1 for the parser. That is why
    // {"--list", "\xff"} is reported as "argument 2".
    std::vector<std::string> all{"suite"};
    all.insert(all.end(), args.begin(), args.end());
    RecordingOutput output;
    ParseOutcome outcome = parse_command_line(all, output);
    return {std::move(outcome), output.help, output.warnings};
}

// Part of the compared descriptions as well as a label, so different lists must not look alike: an
// empty list gives `[]`, a list with one empty string gives `["" ]`.
std::string texts(const std::vector<std::string>& values) {
    std::string out = "[";
    for (const std::string& value : values)
        out += "\"" + value + "\" ";
    return out + "]";
}

// Used only to label failures, where many rows have the same arguments and differ in their
// variables alone.
std::string variables(const Env& env) {
    std::string out;
    for (const auto& [name, value] : env)
        out += name + "=" + value + " ";
    return out;
}

// Integer division drops the remainder, so 10,000,000 ns gives "10ms", and durations within the
// same millisecond print alike.
std::string milliseconds(std::chrono::nanoseconds duration) {
    return std::to_string(duration.count() / 1'000'000) + "ms";
}

// Every field, so that a comparison of two descriptions compares whole configurations.
std::string describe(const RunConfig& config) {
    // Comparing text lets a failure show which setting differs. A field added to RunConfig must be
    // added here too, or the tables no longer notice a wrong value in it.
    std::string out;
    const auto field = [&out](std::string_view name, const std::string& value) {
        out += std::string(name) + "=" + value + "\n";
    };
    const auto flag = [](bool value) { return std::string(value ? "true" : "false"); };
    field("list", flag(config.list));
    field("filters", texts(config.filters));
    field("exact", flag(config.exact));
    field("skip", texts(config.skip));
    // Enumerations are printed as their numbers. That is enough, because a description is only
    // ever compared with another one made by this function.
    field("ignored_mode", std::to_string(static_cast<int>(config.ignored_mode)));
    field("exclude_should_panic", flag(config.exclude_should_panic));
    field("run_cases", flag(config.run_cases));
    field("bench", flag(config.bench));
    // The quotes keep a log file called none apart from no log file at all.
    field("logfile", config.logfile ? "\"" + *config.logfile + "\"" : "none");
    field("no_capture", flag(config.no_capture));
    field("color", std::to_string(static_cast<int>(config.color)));
    field("format", std::to_string(static_cast<int>(config.format)));
    field("shuffle", flag(config.shuffle));
    // An absent seed must differ from a seed of 0, which is a valid value: the first prints
    // "none", the second "0".
    field("shuffle_seed", config.shuffle_seed ? std::to_string(*config.shuffle_seed) : "none");
    field("test_threads", config.test_threads ? std::to_string(*config.test_threads) : "none");
    // Absent limits and default limits are different configurations: `--report-time` gives the
    // latter, and printing "none" for the former keeps the two apart.
    if (config.time_limits) {
        const TimeLimits& limits = *config.time_limits;
        field("time_limits", "ensure_time " + flag(limits.ensure_time));
        // The fixed order unit, integration, doctest tells the three lines apart, since each of
        // them has the same field name.
        for (const TimeThreshold* threshold :
             {&limits.unit, &limits.integration, &limits.doctest}) {
            field("  threshold",
                  milliseconds(threshold->warn) + "," + milliseconds(threshold->critical));
        }
    } else {
        field("time_limits", "none");
    }
    field("fail_fast", flag(config.fail_fast));
    field("show_output", flag(config.show_output));
    field("force_run_in_process", flag(config.force_run_in_process));
    return out;
}

// Brings every kind of outcome into one string form, so a single comparison also catches a wrong
// kind: a refused line that was expected to parse shows its error text in the failure. An outcome
// that is neither a configuration nor an error counts as help.
std::string describe(const Parsed& parsed) {
    if (const auto* config = std::get_if<RunConfig>(&parsed.outcome))
        return describe(*config);
    if (const auto* error = std::get_if<CommandLineError>(&parsed.outcome)) {
        return "error: " + error->text;
    }
    return "help printed";
}

// Opens only half of the gate; the command line must also carry `-Z unstable-options`. The
// accepted table has a row with "any value", so the content of the variable is not what counts.
const Env gate_open{{"CASERUN_UNSTABLE", ""}};
// Not valid text on either platform: a lone surrogate in WTF-8 is ill-formed UTF-8.
const std::string not_text = "\xed\xa0\x80";

// A row states only how its configuration differs from a default RunConfig. An empty `change`
// therefore claims that the arguments leave every setting at its default.
struct AcceptedRow {
    std::vector<std::string> args;
    Env env;
    std::function<void(RunConfig&)> change;
};

// Each option is tried in the forms it allows, with its value in the next argument or after "=".
// An explicit `--format` wins over `-q`, so `-q --format pretty` ends at the default format.
TEST(ParseCommandLine, AcceptedCommandLinesGiveTheirConfiguration) {
    // An option that takes a value consumes the next argument whatever it looks like, so `--skip
    // --exact` skips the name "--exact" and does not turn exact matching on. A leading plus sign
    // is allowed in numbers: "+4" gives 4.
    const AcceptedRow rows[] = {
        {{}, {}, [](RunConfig&) {}},
        {{"--test-threads", "+4"}, {}, [](RunConfig& c) { c.test_threads = 4; }},
        {{"--test-threads=4"}, {}, [](RunConfig& c) { c.test_threads = 4; }},
        {{"--test-threads", std::to_string(std::numeric_limits<std::size_t>::max())},
         {},
         [](RunConfig& c) { c.test_threads = std::numeric_limits<std::size_t>::max(); }},
        {{"-Z", "unstable-options", "--format", "json"},
         gate_open,
         [](RunConfig& c) { c.format = OutputFormat::json; }},
        {{"-Zunstable-options", "--format=junit"},
         gate_open,
         [](RunConfig& c) { c.format = OutputFormat::junit; }},
        {{"-Z", "unstable-options"}, {{"CASERUN_UNSTABLE", "any value"}}, [](RunConfig&) {}},
        {{"-q"}, {}, [](RunConfig& c) { c.format = OutputFormat::terse; }},
        {{"--quiet", "--format", "pretty"}, {}, [](RunConfig&) {}},
        {{"-q", "--format", "pretty"}, {}, [](RunConfig&) {}},
        {{"--format", "terse"}, {}, [](RunConfig& c) { c.format = OutputFormat::terse; }},
        {{"--color", "always"}, {}, [](RunConfig& c) { c.color = ColorChoice::always; }},
        {{"--color=never"}, {}, [](RunConfig& c) { c.color = ColorChoice::never; }},
        {{"--color=auto"}, {}, [](RunConfig&) {}},
        {{"--skip", "a", "--skip=b"},
         {},
         [](RunConfig& c) {
             // `--skip` may be repeated and collects its values in order, unlike `--color`, whose
             // repetition is an error in the refused table.
             c.skip = {"a", "b"};
         }},
        {{"--skip", "--exact"}, {}, [](RunConfig& c) { c.skip = {"--exact"}; }},
        {{"--", "--list"}, {}, [](RunConfig& c) { c.filters = {"--list"}; }},
        {{"-", ""},
         {},
         [](RunConfig& c) {
             // A lone dash and an empty argument are filters, not options.
             c.filters = {"-", ""};
         }},
        {{"a", "--list", "b", "--exact", "--", "c", "-q"},
         {},
         [](RunConfig& c) {
             // Filters and options may be mixed until `--`, so "a" and "b" are collected around
             // `--list` and `--exact`. After `--` everything is a filter, which is why "-q" lands
             // here and the format stays at its default.
             c.filters = {"a", "b", "c", "-q"};
             c.list = true;
             c.exact = true;
         }},
        {{"--nocapture", "--no-capture"}, {}, [](RunConfig& c) { c.no_capture = true; }},
        {{"--nocapture"}, {}, [](RunConfig& c) { c.no_capture = true; }},
        {{"--bench"},
         {},
         [](RunConfig& c) {
             // `--bench` alone turns the ordinary cases off. The next row adds `--test`, which
             // keeps them on beside the benchmarks.
             c.bench = true;
             c.run_cases = false;
         }},
        {{"--bench", "--test"}, {}, [](RunConfig& c) { c.bench = true; }},
        {{"--test"}, {}, [](RunConfig&) {}},
        {{"--include-ignored"}, {}, [](RunConfig& c) { c.ignored_mode = IgnoredMode::include; }},
        {{"--ignored"}, {}, [](RunConfig& c) { c.ignored_mode = IgnoredMode::only; }},
        {{"--show-output"}, {}, [](RunConfig& c) { c.show_output = true; }},
        {{"--logfile", "-"}, {}, [](RunConfig& c) { c.logfile = "-"; }},
        {{"-Z", "unstable-options", "--force-run-in-process", "--exclude-should-panic",
          "--fail-fast", "--shuffle", "--shuffle-seed", "18446744073709551615"},
         gate_open,
         [](RunConfig& c) {
             // The seed in this row is 2^64 - 1, the largest that fits 64 bits; the refused table
             // has the next number up, which is too large.
             c.force_run_in_process = true;
             c.exclude_should_panic = true;
             c.fail_fast = true;
             c.shuffle = true;
             c.shuffle_seed = std::numeric_limits<std::uint64_t>::max();
         }},
        {{"-Z", "unstable-options", "--shuffle-seed=+0"},
         gate_open,
         [](RunConfig& c) { c.shuffle_seed = 0; }},
        {{"-Z", "unstable-options", "--report-time"},
         gate_open,
         [](RunConfig& c) { c.time_limits = TimeLimits{}; }},
        {{"-Z", "unstable-options", "--ensure-time"},
         gate_open,
         [](RunConfig& c) {
             // `--ensure-time` gives the same default limits as `--report-time` and differs only
             // in this flag.
             c.time_limits = TimeLimits{};
             c.time_limits->ensure_time = true;
         }},
    };
    for (const AcceptedRow& row : rows) {
        RunConfig expected;
        row.change(expected);
        const Parsed parsed = parse(row.args, row.env);
        EXPECT_EQ(describe(parsed), describe(expected)) << texts(row.args);
        EXPECT_EQ(parsed.help, "");
        // The warning is expected exactly for the rows whose `change` sets a log file, so a new
        // row with `--logfile` needs no extra column.
        EXPECT_EQ(parsed.warnings, expected.logfile ? "warning: `--logfile` is deprecated" : "");
    }
}

// A malformed value is harmless as long as its variable is not read, so several rows set one on
// purpose: if the parser looked at it too early, the row would stop instead of giving a
// configuration.
TEST(ParseCommandLine, EnvironmentSettingsAreReadOnlyUnderTheirConditions) {
    const std::vector<std::string> unstable{"-Z", "unstable-options"};
    // Takes the first list by value, so the shared gate_open is copied and stays unchanged for the
    // other rows.
    const auto with = [](Env env, const Env& more) {
        env.insert(env.end(), more.begin(), more.end());
        return env;
    };
    // A value that is not text counts as if the variable were not set, for capture, shuffling,
    // seed and time limits alike. For the shuffle switch, as for capture, "0" means off. A seed on
    // the command line keeps its variable from being read, so `--shuffle-seed 3` works beside "not
    // a number".
    const AcceptedRow rows[] = {
        // No capture unless the value is exactly "0".
        {{}, {{"CASERUN_NO_CAPTURE", "0"}}, [](RunConfig&) {}},
        {{}, {{"CASERUN_NO_CAPTURE", "00"}}, [](RunConfig& c) { c.no_capture = true; }},
        {{}, {{"CASERUN_NO_CAPTURE", "false"}}, [](RunConfig& c) { c.no_capture = true; }},
        {{}, {{"CASERUN_NO_CAPTURE", ""}}, [](RunConfig& c) { c.no_capture = true; }},
        {{}, {{"CASERUN_NO_CAPTURE", not_text}}, [](RunConfig&) {}},
        {{"--no-capture"},
         {{"CASERUN_NO_CAPTURE", "0"}},
         [](RunConfig& c) { c.no_capture = true; }},
        // Shuffle variables: read only when experimental options are allowed.
        {{}, {{"CASERUN_SHUFFLE", "1"}}, [](RunConfig&) {}},
        {unstable, with(gate_open, {{"CASERUN_SHUFFLE", "1"}}),
         [](RunConfig& c) { c.shuffle = true; }},
        {unstable, with(gate_open, {{"CASERUN_SHUFFLE", ""}}),
         [](RunConfig& c) { c.shuffle = true; }},
        {unstable, with(gate_open, {{"CASERUN_SHUFFLE", "0"}}), [](RunConfig&) {}},
        {unstable, with(gate_open, {{"CASERUN_SHUFFLE", not_text}}), [](RunConfig&) {}},
        {{}, {{"CASERUN_SHUFFLE_SEED", "not a number"}}, [](RunConfig&) {}},
        {unstable, with(gate_open, {{"CASERUN_SHUFFLE_SEED", "+7"}}),
         [](RunConfig& c) { c.shuffle_seed = 7; }},
        {unstable, with(gate_open, {{"CASERUN_SHUFFLE_SEED", not_text}}), [](RunConfig&) {}},
        {{"-Z", "unstable-options", "--shuffle-seed", "3"},
         with(gate_open, {{"CASERUN_SHUFFLE_SEED", "not a number"}}),
         [](RunConfig& c) { c.shuffle_seed = 3; }},
        // Time-limit variables: read only with --report-time or --ensure-time.
        {{}, {{"CASERUN_INTEGRATION_TIME", "1"}}, [](RunConfig&) {}},
        {{"-Z", "unstable-options", "--report-time"},
         with(gate_open, {{"CASERUN_UNIT_TIME", "10,20"},
                          {"CASERUN_INTEGRATION_TIME", "+700,+700"},
                          {"CASERUN_DOCTEST_TIME", "0,18446744073709551615"}}),
         [](RunConfig& c) {
             // Each variable holds a warning and a critical threshold in milliseconds, separated
             // by a comma: "10,20" warns at 10 ms and is critical at 20 ms.
             TimeLimits limits;
             limits.unit = {std::chrono::milliseconds(10), std::chrono::milliseconds(20)};
             // Equal thresholds are accepted, and so is a plus sign on both numbers.
             limits.integration = {std::chrono::milliseconds(700), std::chrono::milliseconds(700)};
             // Too long for the clock: the longest duration it holds.
             limits.doctest = {std::chrono::nanoseconds(0), std::chrono::nanoseconds::max()};
             c.time_limits = limits;
         }},
        {{"-Z", "unstable-options", "--ensure-time"},
         with(gate_open, {{"CASERUN_INTEGRATION_TIME", not_text}}),
         [](RunConfig& c) {
             // The variable cannot be read as text, so the limits keep their defaults while the
             // option still takes effect.
             c.time_limits = TimeLimits{};
             c.time_limits->ensure_time = true;
         }},
    };
    for (const AcceptedRow& row : rows) {
        RunConfig expected;
        row.change(expected);
        const Parsed parsed = parse(row.args, row.env);
        // The variables belong in the label, since rows such as the first four have no arguments
        // at all.
        EXPECT_EQ(describe(parsed), describe(expected))
            << texts(row.args) << " with " << variables(row.env);
    }
}

// The text is held without the "error: " prefix, which describe puts in front of an error outcome.
struct RefusedRow {
    std::vector<std::string> args;
    Env env;
    std::string error;
};

// Builds the refusal for an experimental item used without the gate; `what` is the word after the
// name. For example, ("json", "format") gives `the "json" format is accepted only with ...`.
std::string experimental(const std::string& name, const std::string& what) {
    return "the \"" + name + "\" " + what +
           " is accepted only with `-Z unstable-options` on a development build of the toolchain";
}

// Where a line has several mistakes, the row fixes which one is reported. Scanning errors come
// before repetitions, repetitions before the gate and the experimental options, and those before
// the checks of values. A change in the order of the parser's checks shows up here even if every
// single check still works.
TEST(ParseCommandLine, RefusedCommandLinesGiveTheirErrorText) {
    // Errors name an option without its dashes and by its long name if it has one, so `-qq`
    // reports 'quiet'. One dash starts a group of short options: `-test-threads` already fails at
    // 't', and `-qx` accepts q before it fails at 'x'. An unknown character is reported whole,
    // even when it takes two bytes in UTF-8. Long names must match exactly, in case and in length.
    const RefusedRow rows[] = {
        // Scanning.
        {{"--unknown"}, {}, "Unrecognized option: 'unknown'"},
        {{"--unknown=3"}, {}, "Unrecognized option: 'unknown'"},
        {{"--help", "--unknown"}, {}, "Unrecognized option: 'unknown'"},
        {{"--LIST"}, {}, "Unrecognized option: 'LIST'"},
        {{"--lis"}, {}, "Unrecognized option: 'lis'"},
        {{"--=list"}, {}, "Unrecognized option: ''"},
        {{"-x"}, {}, "Unrecognized option: 'x'"},
        {{"-qx"}, {}, "Unrecognized option: 'x'"},
        {{"-test-threads"}, {}, "Unrecognized option: 't'"},
        {{"-\xc3\xa9"}, {}, "Unrecognized option: '\xc3\xa9'"},
        {{"--test-threads"}, {}, "Argument to option 'test-threads' missing"},
        {{"--list", "-Z"}, {}, "Argument to option 'Z' missing"},
        {{"-qZ"}, {}, "Argument to option 'Z' missing"},
        {{"--list=yes"}, {}, "Option 'list' does not take an argument"},
        {{"--help="}, {}, "Option 'help' does not take an argument"},
        {{"--list", "--list"}, {}, "Option 'list' given more than once"},
        {{"-h", "--help"}, {}, "Option 'help' given more than once"},
        {{"-qq"}, {}, "Option 'quiet' given more than once"},
        {{"--color", "auto", "--color=auto"}, {}, "Option 'color' given more than once"},
        {{"-Z", "a", "-Zb"}, {}, "Option 'Z' given more than once"},
        // Repetitions are looked for in table order, after scanning ended without error.
        {{"--list", "--list", "--ignored", "--ignored"},
         {},
         "Option 'ignored' given more than once"},
        {{"--list", "--list", "--unknown"}, {}, "Unrecognized option: 'unknown'"},
        // The experimental gate and the experimental options.
        {{"-Z", "unstable-options"},
         {},
         "the option `Z` is accepted only on a development build of the toolchain"},
        {{"-Z", "unstable-options"},
         {{"CASERUN_UNSTABLE", not_text}},
         "the option `Z` is accepted only on a development build of the toolchain"},
        {{"-Z", "unstable-options", "--format", "json"},
         {},
         "the option `Z` is accepted only on a development build of the toolchain"},
        {{"-Z", "stable"}, gate_open, "Unrecognized option to `Z`"},
        {{"-Z", "Unstable-options"}, gate_open, "Unrecognized option to `Z`"},
        {{"--format", "json"}, gate_open, experimental("json", "format")},
        {{"--format=junit"}, {}, experimental("junit", "format")},
        {{"--force-run-in-process"}, {}, experimental("force-run-in-process", "flag")},
        {{"--exclude-should-panic"}, {}, experimental("exclude-should-panic", "flag")},
        {{"--fail-fast"}, {}, experimental("fail-fast", "flag")},
        {{"--report-time"}, {}, experimental("report-time", "flag")},
        {{"--ensure-time"}, {}, experimental("ensure-time", "flag")},
        {{"--shuffle"}, {}, experimental("shuffle", "flag")},
        {{"--shuffle-seed", "1"}, {}, experimental("shuffle-seed", "option")},
        {{"--ensure-time", "--fail-fast", "--force-run-in-process"},
         {},
         experimental("force-run-in-process", "flag")},
        {{"--shuffle-seed", "1", "--shuffle"}, {}, experimental("shuffle", "flag")},
        // Values.
        {{"-Z", "unstable-options", "--shuffle-seed", "x"},
         gate_open,
         "argument for --shuffle-seed must be a number (error: invalid digit found in string)"},
        {{"-Z", "unstable-options", "--shuffle-seed", "18446744073709551616"},
         gate_open,
         "argument for --shuffle-seed must be a number (error: number too large to fit in target "
         "type)"},
        {{"--ignored", "--include-ignored"},
         {},
         "the options --include-ignored and --ignored are mutually exclusive"},
        {{"--test-threads", "0"}, {}, "argument for --test-threads must not be 0"},
        {{"--test-threads", "+0"}, {}, "argument for --test-threads must not be 0"},
        {{"--test-threads", "four"},
         {},
         "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
        {{"--test-threads", "-1"},
         {},
         "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
        {{"--test-threads", "+"},
         {},
         "argument for --test-threads must be a number > 0 (error: invalid digit found in string)"},
        {{"--test-threads="},
         {},
         "argument for --test-threads must be a number > 0 (error: cannot parse integer from empty "
         "string)"},
        {{"--test-threads", "18446744073709551616"},
         {},
         "argument for --test-threads must be a number > 0 (error: number too large to fit in "
         "target type)"},
        {{"--color=yes"}, {}, "argument for --color must be auto, always, or never (was yes)"},
        {{"--color="}, {}, "argument for --color must be auto, always, or never (was )"},
        {{"--color", "Always"},
         {},
         "argument for --color must be auto, always, or never (was Always)"},
        {{"--format", "xml"},
         {},
         "argument for --format must be pretty, terse, json or junit (was xml)"},
        {{"--format", "JSON"},
         gate_open,
         "argument for --format must be pretty, terse, json or junit (was JSON)"},
        // The checks run in their fixed order.
        {{"--format", "xml", "--color=x", "--test-threads", "0", "--ignored", "--include-ignored"},
         {},
         "the options --include-ignored and --ignored are mutually exclusive"},
        {{"--format", "xml", "--color=x", "--test-threads", "0"},
         {},
         "argument for --test-threads must not be 0"},
        {{"--format", "xml", "--color=x"},
         {},
         "argument for --color must be auto, always, or never (was x)"},
        {{"--ignored", "--include-ignored", "--shuffle"}, {}, experimental("shuffle", "flag")},
        // Arguments that are not text, counted from the program path as argument 0.
        {{"--list", "\xff"}, {}, "argument 2 is not valid Unicode text"},
        {{"--skip", not_text}, {}, "argument 2 is not valid Unicode text"},
        {{"--", "a", "b\xc3"}, {}, "argument 3 is not valid Unicode text"},
        {{"--unknown", "\xff"}, {}, "Unrecognized option: 'unknown'"},
    };
    // A refused line must leave no trace but its error, so both outputs are checked for every row,
    // whatever stage refused it.
    for (const RefusedRow& row : rows) {
        const Parsed parsed = parse(row.args, row.env);
        EXPECT_EQ(describe(parsed), "error: " + row.error) << texts(row.args);
        EXPECT_EQ(parsed.help, "");
        EXPECT_EQ(parsed.warnings, "");
    }
}

// Every row but `-qh` holds something that would be refused without the help option: a bad value,
// a conflict, or an experimental option with the gate closed. The parser must therefore answer the
// request for help before it looks at any of these.
TEST(ParseCommandLine, HelpIsPrintedAfterScanningAndBeforeEveryCheck) {
    const std::vector<std::string> command_lines[] = {
        {"--help", "--format=xml"},
        {"-qh"},
        {"-h", "--ignored", "--include-ignored", "--logfile", "run.log"},
        {"--help", "-Z", "stable", "--test-threads", "0"},
        {"--fail-fast", "--help"},
    };
    for (const std::vector<std::string>& args : command_lines) {
        const Parsed parsed = parse(args);
        EXPECT_EQ(describe(parsed), "help printed") << texts(args);
        // "suite" is the program path that parse puts in front of the arguments, so the help text
        // must have been made from argument 0.
        EXPECT_EQ(parsed.help, help_text("suite"));
        // Holds for the row with `--logfile` too: asking for help ends parsing before the warning
        // is written.
        EXPECT_EQ(parsed.warnings, "");
    }
}

TEST(ParseCommandLine, AProgramPathThatIsNotTextIsNoError) {
    RecordingOutput output;
    // The same byte as a later argument is refused in the table above; as argument 0 it is let
    // through, with or without options after it.
    EXPECT_TRUE(std::holds_alternative<RunConfig>(parse_command_line({"\xff"}, output)));
    EXPECT_TRUE(std::holds_alternative<HelpPrinted>(parse_command_line({"\xff", "-h"}, output)));
    // The byte reaches the help text unchanged. Both calls share `output`, which appends, so this
    // also shows that the first call wrote no help.
    EXPECT_EQ(output.help, help_text("\xff"));
}

TEST(ParseCommandLine, AHelpTextThatCannotBeWrittenIsAnError) {
    // Fails every attempt to write the help, which RecordingOutput cannot do because its
    // write_help always reports success.
    class BrokenOutput final : public ParserOutput {
      public:
        PlatformResult<void> write_help(std::string_view) override {
            return err(PlatformError::fixed(ErrorKind::BrokenPipe, "pipe closed"));
        }
        void write_warning(std::string_view) override {}
    } output;
    const ParseOutcome outcome = parse_command_line({"suite", "--help"}, output);
    // Fatal, because std::get on the next line throws when the variant holds another alternative.
    ASSERT_TRUE(std::holds_alternative<CommandLineError>(outcome));
    // The end of the expected text comes from an identical error object, so the test fixes the
    // parser's prefix without repeating the format of debug_text.
    EXPECT_EQ(std::get<CommandLineError>(outcome).text,
              "io error when writing the help text: " +
                  PlatformError::fixed(ErrorKind::BrokenPipe, "pipe closed").debug_text());
}

TEST(ParseCommandLine, TheLogfileWarningIsWrittenWithoutLineEndOnlyWhenParsingSucceeds) {
    // `--list` is there to show that the options after the log file are still taken into the
    // configuration.
    const Parsed accepted = parse({"--logfile", "run.log", "--list"});
    EXPECT_EQ(accepted.warnings, "warning: `--logfile` is deprecated");
    RunConfig expected;
    expected.logfile = "run.log";
    expected.list = true;
    EXPECT_EQ(describe(accepted), describe(expected));

    // The log file itself is fine here and only the format is wrong. The warning must therefore
    // wait until the last check has passed; written as soon as `--logfile` is seen, it would
    // appear in front of the error.
    const Parsed refused = parse({"--logfile=run.log", "--format=xml"});
    EXPECT_EQ(describe(refused),
              "error: argument for --format must be pretty, terse, json or junit (was xml)");
    EXPECT_EQ(refused.warnings, "");
}

}  // namespace
}  // namespace caserun
