// Whole command lines through `run_vorn`, in-process, against a prepared scratch home: which
// are accepted, and the exact refusal each other one gets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "selftest/vorn/vorn_fixture.h"
#include "vorn/command_dispatch.h"
#include "vorn/help_text.h"

namespace vorn::testing {
namespace {

// Table rows hold argument lists and standard input, and the tests compare what `run_vorn` returns
// with the outcome each row expects. The `CommandLine` fixture turns a row into a call: it writes
// the message file, puts its path in place of `{msg}` and passes a fake world whose clock stands
// at 2026-12-20T10:00:00Z. Accepted rows must leave one line in the store, refused rows none. The
// refusal tables are split by what is wrong: the shape of the arguments, the ID or WHEN, the body,
// or the command itself. The help test does without the fixture and builds its own home and world.
struct CommandLineRow {
    std::vector<std::string> arguments;  // "{msg}" stands for the message file's path
    // May be set even when the body comes from elsewhere: the "buy milk" row passes "ignored
    // input" here and is still accepted.
    std::string standard_input;
    // Compared for refused rows only; the accepted test checks against a literal 0.
    int exit_code;
    // The whole expected text including its last newline, since the tests compare for equality and
    // not for a prefix.
    std::string standard_error;
};

// Follows the reason when the arguments have the wrong shape. Refusals of a bad ID, WHEN or body
// value come without it.
constexpr const char* usage_line =
    "usage: vorn new-alarm ID WHEN [--message-file PATH] [-- BODY]\n";
constexpr const char* message_text = "reminder from file\n";

// Ends the line itself, so a row can append `usage_line` directly and get it on a line of its own.
std::string invalid(const std::string& reason) {
    return "NEW-ALARM-INVALID: " + reason + "\n";
}
// `due` is the normalised time, not the text typed: a WHEN of 2028-02-29t23:59:59z is reported
// with a capital T and Z.
std::string scheduled(const std::string& id, const std::string& due) {
    return "NEW-ALARM-SCHEDULED " + id + " due " + due + "\n";
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `CommandLineRow`. The brackets keep empty arguments visible: an empty ID prints as
// [new-alarm][][+1h].
void PrintTo(const CommandLineRow& row, std::ostream* out) {
    for (const std::string& argument : row.arguments) {
        *out << '[' << argument << ']';
    }
}

// Has no tests of its own. The two classes derived from it give accepted and refused rows separate
// suites, so a table instantiated for one never runs the other's test body.
class CommandLine : public ::testing::TestWithParam<CommandLineRow> {
  protected:
    ToolOutcome run(const CommandLineRow& row) {
        // Written for each row, whether or not the row names the file.
        caserun::write_file(home_.join("msg.txt"), message_text).ok();
        std::vector<std::string> arguments;
        // Takes a copy, because the row is a const test parameter and the placeholder is replaced
        // in place.
        for (std::string argument : row.arguments) {
            // Searches inside the argument instead of comparing all of it, so that
            // "--message-file={msg}" works too: there the match is at 15, and the 5 characters of
            // the placeholder give way to the path.
            if (const std::size_t at = argument.find("{msg}"); at != std::string::npos) {
                argument.replace(at, 5, home_.join("msg.txt"));
            }
            arguments.push_back(std::move(argument));
        }
        // The world is a named object so that standard input can be set on it before `context()`
        // is taken.
        FakeWorld world = FakeWorld::for_home(home_);
        world.standard_input = row.standard_input;
        return run_vorn(arguments, world.context());
    }

    // A member, not a local of `run`, because the tests read the store after `run` has returned.
    // GoogleTest builds a new fixture object for each row, so no alarm carries over from one row
    // to the next.
    ScratchHome home_;
};

class AcceptedCommandLine : public CommandLine {};

// The line count shows that the alarm reached the store and was written once; an exit code and
// message alone would not prove that.
TEST_P(AcceptedCommandLine, SchedulesOneAlarm) {
    const ToolOutcome outcome = run(GetParam());
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(outcome.standard_error, GetParam().standard_error);
    EXPECT_EQ(lines_of(home_.stored()).size(), 1u);
}

// Due times are counted from 10:00 on 20 December 2026: +90m gives 11:30, and +12d crosses the
// year end to 1 January 2027. Several rows sit on a limit that is still allowed: +0s and the
// present second are not in the past, 9999-12-31T23:59:59Z is the last time, and 64 characters is
// the longest ID. After `--`, "--help" is a body and not a request for help. Options may also come
// before the ID.
INSTANTIATE_TEST_SUITE_P(
    Table, AcceptedCommandLine,
    ::testing::Values(CommandLineRow{{"new-alarm", "test-id", "+1h"},
                                     "stdin reminder body",
                                     0,
                                     scheduled("test-id", "2026-12-20T11:00:00Z")},
                      CommandLineRow{{"new-alarm", "test-id", "+1h", "--message-file", "{msg}"},
                                     "",
                                     0,
                                     scheduled("test-id", "2026-12-20T11:00:00Z")},
                      CommandLineRow{{"new-alarm", "--message-file", "{msg}", "a.b_C-9", "+45s"},
                                     "",
                                     0,
                                     scheduled("a.b_C-9", "2026-12-20T10:00:45Z")},
                      CommandLineRow{{"new-alarm", "x", "+90m", "--", "buy milk"},
                                     "ignored input",
                                     0,
                                     scheduled("x", "2026-12-20T11:30:00Z")},
                      CommandLineRow{{"new-alarm", "x", "+12d", "--", "--help"},
                                     "",
                                     0,
                                     scheduled("x", "2027-01-01T10:00:00Z")},
                      CommandLineRow{{"new-alarm", "x", "+0s", "--", "C:/Users/me/notes.txt"},
                                     "",
                                     0,
                                     scheduled("x", "2026-12-20T10:00:00Z")},
                      CommandLineRow{{"new-alarm", "x", "2026-12-20T10:00:00Z", "--", "now"},
                                     "",
                                     0,
                                     scheduled("x", "2026-12-20T10:00:00Z")},
                      CommandLineRow{{"new-alarm", "x", "2028-02-29t23:59:59z", "--", "leap"},
                                     "",
                                     0,
                                     scheduled("x", "2028-02-29T23:59:59Z")},
                      CommandLineRow{{"new-alarm", "x", "9999-12-31T23:59:59Z", "--", "last"},
                                     "",
                                     0,
                                     scheduled("x", "9999-12-31T23:59:59Z")},
                      CommandLineRow{{"new-alarm", std::string(64, 'i'), "+1s", "--", "long id"},
                                     "",
                                     0,
                                     scheduled(std::string(64, 'i'), "2026-12-20T10:00:01Z")},
                      CommandLineRow{{"new-alarm", "x", "+1s", "--message-file={msg}"},
                                     "",
                                     0,
                                     scheduled("x", "2026-12-20T10:00:01Z")}));

class RefusedCommandLine : public CommandLine {};

// A refusal must leave no trace: besides the exit code and the exact message, standard output
// stays empty and the store holds nothing.
TEST_P(RefusedCommandLine, ExplainsAndStoresNothing) {
    const ToolOutcome outcome = run(GetParam());
    EXPECT_EQ(outcome.exit_code, GetParam().exit_code);
    EXPECT_EQ(outcome.standard_error, GetParam().standard_error);
    EXPECT_EQ(outcome.standard_output, "");
    EXPECT_EQ(home_.stored(), "");
}

// The body splits into the folder "C:/Program Files/Git" and the rest, "/gsd-plan-phase 19", which
// is offered as the argument typed. No usage line follows, because the arguments themselves are
// well formed.
const std::string mangled_message =
    "NEW-ALARM-INVALID: the reminder body \"C:/Program Files/Git/gsd-plan-phase 19\" is "
    "MSYS-mangled\n"
    "An MSYS shell saw an argument starting with \"/\" and glued its installation folder "
    "\"C:/Program Files/Git\" in front of it; the argument typed was most likely "
    "\"/gsd-plan-phase 19\".\n"
    "Pass such a body safely: on standard input, in a file named with --message-file PATH, or "
    "with the shell's path conversion turned off (MSYS_NO_PATHCONV=1).\n";

// These rows fail on the shape of the arguments, so `usage_line` follows each reason. A `--` right
// after `--message-file` is not taken as its PATH, and an empty value after `=` counts as no PATH.
// The two spellings of the option count together, so mixing them is a repeat. Words after `--` are
// not joined: buy milk without quotes is refused as 2 arguments.
INSTANTIATE_TEST_SUITE_P(
    Arguments, RefusedCommandLine,
    ::testing::Values(
        CommandLineRow{{"new-alarm"}, "body", 2, invalid("missing ID and WHEN") + usage_line},
        CommandLineRow{{"new-alarm", "x"}, "body", 2, invalid("missing WHEN") + usage_line},
        CommandLineRow{
            {"new-alarm", "x", "+1h", "body"},
            "",
            2,
            invalid("unexpected argument \"body\"; the reminder body goes after --") + usage_line},
        CommandLineRow{{"new-alarm", "x", "+1h", "--verbose"},
                       "body",
                       2,
                       invalid("unknown option \"--verbose\"") + usage_line},
        CommandLineRow{{"new-alarm", "x", "+1h", "--message-file"},
                       "",
                       2,
                       invalid("--message-file needs a PATH") + usage_line},
        CommandLineRow{{"new-alarm", "x", "+1h", "--message-file", "--", "b"},
                       "",
                       2,
                       invalid("--message-file needs a PATH") + usage_line},
        CommandLineRow{{"new-alarm", "x", "+1h", "--message-file="},
                       "",
                       2,
                       invalid("--message-file needs a PATH") + usage_line},
        CommandLineRow{{"new-alarm", "x", "+1h", "--message-file", "{msg}", "--message-file=a"},
                       "",
                       2,
                       invalid("--message-file is given more than once") + usage_line},
        CommandLineRow{{"new-alarm", "x", "+1h", "--"},
                       "",
                       2,
                       invalid("no reminder body after --") + usage_line},
        CommandLineRow{
            {"new-alarm", "x", "+1h", "--", "buy", "milk"},
            "",
            2,
            invalid("the reminder body after -- must be one argument (quote it), not 2") +
                usage_line},
        CommandLineRow{
            {"new-alarm", "x", "+1h", "--message-file", "{msg}", "--", "b"},
            "",
            2,
            invalid("the reminder body is given twice: with --message-file and after --") +
                usage_line}));

// Each row supplies a body on standard input, so the ID or WHEN is the only thing wrong. 65
// characters is one past the ID limit, and 09:59:59 is one second before the fixed clock. The
// 26-digit delay must be reported as too late, not wrap round to a small number. In the ID with an
// accented letter, the message keeps the UTF-8 bytes as they are but shows the tab as \t.
INSTANTIATE_TEST_SUITE_P(
    IdAndWhen, RefusedCommandLine,
    ::testing::Values(
        CommandLineRow{{"new-alarm", "", "+1h"}, "body", 2, invalid("ID is empty")},
        CommandLineRow{{"new-alarm", std::string(65, 'i'), "+1h"},
                       "body",
                       2,
                       invalid("ID is 65 characters long; at most 64 are allowed")},
        CommandLineRow{{"new-alarm", "a/b", "+1h"},
                       "body",
                       2,
                       invalid("ID \"a/b\" may hold only letters, digits, \".\", \"_\" and \"-\"")},
        CommandLineRow{{"new-alarm", "caf\xC3\xA9\t", "+1h"},
                       "body",
                       2,
                       invalid("ID \"caf\xC3\xA9\\t\" may hold only letters, digits, \".\", \"_\" "
                               "and \"-\"")},
        CommandLineRow{{"new-alarm", "x", "1h"},
                       "body",
                       2,
                       invalid("WHEN \"1h\" is neither +N with a unit (s, m, h or d) nor a UTC "
                               "time such as 2026-12-20T10:00:00Z")},
        CommandLineRow{{"new-alarm", "x", "+h"},
                       "body",
                       2,
                       invalid("WHEN \"+h\" needs a decimal number after \"+\"")},
        CommandLineRow{{"new-alarm", "x", "+5"},
                       "body",
                       2,
                       invalid("WHEN \"+5\" must end in one unit: s, m, h or d")},
        CommandLineRow{{"new-alarm", "x", "+5w"},
                       "body",
                       2,
                       invalid("WHEN \"+5w\" must end in one unit: s, m, h or d")},
        CommandLineRow{{"new-alarm", "x", "+99999999999999999999999999s"},
                       "body",
                       2,
                       invalid("WHEN \"+99999999999999999999999999s\" lies after "
                               "9999-12-31T23:59:59Z")},
        CommandLineRow{{"new-alarm", "x", "2026-02-29T10:00:00Z"},
                       "body",
                       2,
                       invalid("WHEN \"2026-02-29T10:00:00Z\" is not a real time: there is no day "
                               "29 in 2026-02")},
        CommandLineRow{{"new-alarm", "x", "2026-12-20T10:00:00+01:00"},
                       "body",
                       2,
                       invalid("WHEN \"2026-12-20T10:00:00+01:00\" must be in UTC: whole seconds "
                               "followed by Z")},
        CommandLineRow{{"new-alarm", "x", "2026-12-20T09:59:59Z"},
                       "body",
                       2,
                       invalid("WHEN \"2026-12-20T09:59:59Z\" lies in the past")}));

// Line ends alone count as an empty body, and an empty argument after `--` is refused without
// falling back to the text on standard input. The UTF-8 row shows that the byte position counts
// from 0: "ok " fills bytes 0 to 2, so the bad byte C0 is byte 3 of 5. 65537 bytes is one over the
// limit.
INSTANTIATE_TEST_SUITE_P(
    Body, RefusedCommandLine,
    ::testing::Values(
        CommandLineRow{{"new-alarm", "x", "+1h"}, "", 2, invalid("the reminder body is empty")},
        CommandLineRow{
            {"new-alarm", "x", "+1h"}, "\r\n\n", 2, invalid("the reminder body is empty")},
        CommandLineRow{
            {"new-alarm", "x", "+1h", "--", ""}, "body", 2, invalid("the reminder body is empty")},
        CommandLineRow{{"new-alarm", "x", "+1h"},
                       "ok \xC0\x80",
                       2,
                       invalid("the reminder body is not valid UTF-8 (byte 3 of 5)")},
        CommandLineRow{{"new-alarm", "x", "+1h"},
                       std::string(65537, 'b'),
                       2,
                       invalid("the reminder body is larger than 65536 bytes")},
        CommandLineRow{
            {"new-alarm", "test-id", "+1h", "--", "C:/Program Files/Git/gsd-plan-phase 19"},
            "",
            2,
            mangled_message}));

// No alarm was being set here, so these messages start with `vorn` instead of NEW-ALARM-INVALID
// and end with the full usage text, not the one line for `new-alarm`.
INSTANTIATE_TEST_SUITE_P(
    Commands, RefusedCommandLine,
    ::testing::Values(
        CommandLineRow{
            {}, "", 2, std::string("vorn: missing command\n") + std::string(usage_text())},
        CommandLineRow{
            {"new_alarm", "x", "+1h"},
            "",
            2,
            std::string("vorn: unknown command \"new_alarm\"\n") + std::string(usage_text())},
        CommandLineRow{{"list-alarms", "all"},
                       "",
                       2,
                       std::string("vorn list-alarms: unexpected argument \"all\"\n") +
                           std::string(usage_text())}));

// Asking for help wins over other faults in the line: `new-alarm x -h` has no WHEN and still
// succeeds.
TEST(HelpCommandLine, EveryWayOfAskingPrintsTheHelpOnStandardOutput) {
    const ScratchHome home;
    const FakeWorld world = FakeWorld::for_home(home);
    const std::vector<std::vector<std::string>> ways = {{"--help"},
                                                        {"help"},
                                                        {"-h"},
                                                        {"new-alarm", "--help"},
                                                        {"new-alarm", "x", "-h"},
                                                        {"list-alarms", "--help"}};
    for (const std::vector<std::string>& way : ways) {
        const ToolOutcome outcome = run_vorn(way, world.context());
        EXPECT_EQ(outcome.exit_code, 0) << way[0];
        EXPECT_EQ(outcome.standard_output, help_text()) << way[0];
        EXPECT_EQ(outcome.standard_error, "") << way[0];
    }
    // The loop compares the output with `help_text()` itself, which would also pass if that text
    // were empty or wrong. These two searches tie it to real content.
    EXPECT_NE(help_text().find("vorn new-alarm ID WHEN [--message-file PATH] [-- BODY]"),
              std::string::npos);
    EXPECT_NE(help_text().find("vorn list-alarms"), std::string::npos);
    // Checked once after the loop, as all the calls share one home.
    EXPECT_EQ(home.stored(), "");
}

}  // namespace
}  // namespace vorn::testing
