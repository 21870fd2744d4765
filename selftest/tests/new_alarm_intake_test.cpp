// The three alarm-intake cases judged against a tool double that answers as told, and the
// scratch-home fixture on its own: every verdict and failure message, byte for byte, with the
// location the cases file gives for the failed step.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/case_abort.h"
#include "base/debug_text.h"
#include "launcher/launcher.h"
#include "runner/case_descriptor.h"
#include "scratch/file_ops.h"
#include "scratch/scratch_dir.h"
#include "selftest/support/scoped_env.h"
#include "selftest/support/test_paths.h"
#include "selftest/tests/cases_file.h"
#include "selftest/tests/intake_cases.h"

namespace {

using caserun::testing::failure;
using caserun::testing::find_case;
using caserun::testing::IntakeCases;
using caserun::testing::location_of;
using caserun::testing::run_body;
using caserun::testing::Verdict;

// Runs the alarm-intake cases against a scripted tool double and compares each verdict whole,
// message and location together. A test first sets the double's reply or the environment, then
// run_body runs a case body and hands back its Verdict, which must equal one built with failure()
// and location_of(). One test instead discards the verdict and reads the record the double wrote,
// to check what the tool was given. The last tests call prepare_scratch_home directly and inspect
// the files it leaves. Within a test, anything put in the fixture's temporary directory also shows
// up in that directory's listing.
std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The exit code and two streams are the double's reply; message and anchor describe the verdict
// that reply must lead to. The anchor is a piece of source text that location_of searches for in
// the cases file, so the table needs no line numbers, but rewording a failing call there means
// changing its anchor here.
struct Row {
    const char* label;
    const char* case_name;
    std::uint32_t exit_code;
    const char* out;
    const char* err;
    // Empty for a case that passes; else the message and the call it fails at.
    const char* message;
    const char* anchor;
};

// The rows pin the order of judging: exit status first, then the text on standard error, where a
// marker counts anywhere in a line but only in its exact case. A rejection needs a non-zero exit
// and then either of its two markers. The exit 7 row shows the decoding of bad bytes: \xff, \xc0
// and the cut-off pair \xe2\x82 each become one U+FFFD, three in all. Its message also leaves out
// standard output, which stdin_body_accepted does show in the first row.
constexpr Row rows[] = {
    {"nonzero exit shows status and both streams", "stdin_body_accepted", 1, "a", "b",
     "expected success; status=ExitStatus(ExitStatus(1)) stdout=a stderr=b",
     "fail(\"expected success"},
    {"marker only on standard output", "stdin_body_accepted", 0, "NEW-ALARM-SCHEDULED\n", "",
     "expected scheduled status; stderr=", "fail(\"expected scheduled"},
    {"marker on standard output, other text on standard error", "message_file_body_accepted", 0,
     "NEW-ALARM-SCHEDULED", "done\n", "expected scheduled status; stderr=done\n",
     "fail(\"expected scheduled"},
    {"marker in lower case", "message_file_body_accepted", 0, "", "new-alarm-scheduled\n",
     "expected scheduled status; stderr=new-alarm-scheduled\n", "fail(\"expected scheduled"},
    {"marker inside a longer line", "message_file_body_accepted", 0, "",
     "note: NEW-ALARM-SCHEDULED test-id\r\n", "", ""},
    {"marker after bytes that are not UTF-8", "stdin_body_accepted", 0, "",
     "\xff\xc0 NEW-ALARM-SCHEDULED", "", ""},
    {"ill-formed standard error decoded per maximal subpart", "message_file_body_accepted", 7,
     "ignored", "bad \xff\xc0\xe2\x82 end\n",
     "expected success; status=ExitStatus(ExitStatus(7)) stderr=bad "
     "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd end\n",
     "fail(\"expected success"},
    {"rejection with exit 0 fails even with a marker", "positional_mangled_body_rejected", 0, "",
     "MSYS-mangled NEW-ALARM-INVALID",
     "expected non-zero exit; stderr=MSYS-mangled NEW-ALARM-INVALID", "fail(\"expected non-zero"},
    {"rejection naming the mangled body", "positional_mangled_body_rejected", 2, "",
     "error: MSYS-mangled body\n", "", ""},
    {"rejection as an invalid request", "positional_mangled_body_rejected", 2, "",
     "NEW-ALARM-INVALID\n", "", ""},
    {"rejection without a diagnostic", "positional_mangled_body_rejected", 1,
     "MSYS-mangled on the wrong stream", "oops\n", "expected rejection diagnostic; stderr=oops\n",
     "fail(\"expected rejection"},
    {"acceptance", "stdin_body_accepted", 0, "", "NEW-ALARM-SCHEDULED\n", "", ""},
};

TEST_F(IntakeCases, JudgeTheToolByExitStatusAndMarkers) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        answer(row.exit_code, row.out, row.err);
        // A default Verdict stands for a pass. The location is looked up only for failing rows,
        // since passing rows carry no anchor to search for.
        const Verdict expected = *row.message == '\0'
                                     ? Verdict{}
                                     : failure(row.message, location_of(row.case_name, row.anchor));
        EXPECT_EQ(run_body(find_case(row.case_name).body), expected);
        // Checked after passing and failing rows alike: a body that stops early at a failed step
        // must still remove its scratch home.
        EXPECT_EQ(entries_in(temp_->path()), std::vector<std::string>{});
    }
}

TEST_F(IntakeCases, TheToolReceivesItsArgumentsInputAndHome) {
    const std::string record = caserun::join_path(temp_->path(), "record.txt");
    env_.set("DOUBLE_RECORD", record);
    env_.set("DOUBLE_READ_STDIN", "1");
    // One reply serves all three cases. With exit 0 the rejection case fails, which does no harm
    // here because the verdict is discarded and only the record is read.
    answer(0, "", "NEW-ALARM-SCHEDULED");
    struct Expectation {
        const char* case_name;
        // The message path cannot be written down in advance, because it lies in a scratch home
        // whose name is known only once the record has been read.
        std::vector<std::string> arguments;  // after the program; "<msg>" is the message path
        std::string input;
    };
    const Expectation expectations[] = {
        {"stdin_body_accepted", {"new-alarm", "test-id", "+1h"}, "stdin reminder body"},
        {"message_file_body_accepted",
         {"new-alarm", "test-id", "+1h", "--message-file", "<msg>"},
         ""},
        {"positional_mangled_body_rejected",
         {"new-alarm", "test-id", "+1h", "--", "C:/Program Files/Git/gsd-plan-phase 19"},
         ""},
    };
    for (const Expectation& expectation : expectations) {
        SCOPED_TRACE(expectation.case_name);
        (void)run_body(find_case(expectation.case_name).body);
        std::istringstream file(read_file(record));
        // Removed as soon as it is read, so that a case whose tool never starts yields an empty
        // record instead of the previous case's lines.
        std::remove(record.c_str());
        std::vector<std::string> arguments;
        std::string input, home, userprofile, drelk_home;
        for (std::string line; std::getline(file, line);) {
            std::istringstream fields(line);
            std::string key, value;
            // A record line is a key and a hex value parted by white space. When the value is
            // empty the second extraction fails and leaves an empty string, which decodes to empty
            // text.
            fields >> key >> value;
            std::string text;
            // Two hex digits make one byte: "2b3168" gives 2b, 31, 68, which is "+1h". Hex keeps
            // the spaces in an argument such as the mangled path from splitting the line. A lone
            // last digit would be skipped.
            for (std::size_t i = 0; i + 1 < value.size(); i += 2) {
                text.push_back(static_cast<char>(std::stoi(value.substr(i, 2), nullptr, 16)));
            }
            if (key == "arg")
                arguments.push_back(text);
            if (key == "stdin")
                input = text;
            if (key == "env") {
                // The search starts at 1 because Windows keeps entries whose names begin with an
                // equals sign, such as "=C:=C:\dir"; from 0 the name would come out empty.
                const std::size_t equals = text.find('=', 1);
                const std::string name = text.substr(0, equals), val = text.substr(equals + 1);
                if (name == "HOME")
                    home = val;
                if (name == "USERPROFILE")
                    userprofile = val;
                if (name == "DRELK_HOME")
                    drelk_home = val;
            }
        }
        // Must stop the test here: an empty list means nothing was recorded, and erasing the first
        // element of an empty vector is undefined.
        ASSERT_FALSE(arguments.empty());
        // The first recorded argument is the program itself, which the expectations leave out.
        arguments.erase(arguments.begin());
        std::vector<std::string> wanted = expectation.arguments;
        for (std::string& argument : wanted) {
            if (argument == "<msg>")
                argument = caserun::join_path(home, "msg.txt");
        }
        EXPECT_EQ(arguments, wanted);
        EXPECT_EQ(input, expectation.input);
        // Both variables must name the same home, whichever of them the tool consults.
        EXPECT_EQ(userprofile, home);
        EXPECT_EQ(drelk_home, caserun::join_path(home, "drelk"));
        const std::string scratch_prefix = caserun::join_path(temp_->path(), ".tmp");
        // The home must sit directly in the fixture's temporary directory and be named .tmp plus
        // six more characters. If the prefix is "/t/w/.tmp", 9 long, the home is 15 long. The six
        // vary, so only their count is checked.
        EXPECT_EQ(home.substr(0, scratch_prefix.size()), scratch_prefix);
        EXPECT_EQ(home.size(), scratch_prefix.size() + 6);
    }
}

TEST_F(IntakeCases, AToolThatCannotBeStartedIsReportedAsSpawnFailure) {
    // The file exists, so the tool lookup succeeds and the failure comes from starting it.
    const std::string not_a_program = caserun::join_path(temp_->path(), "not_a_program");
    ASSERT_TRUE(caserun::write_file(not_a_program, "just text\n").ok());
    env_.set("CASERUN_BIN_vorn", not_a_program);
    // The system's own error code: Windows reports a bad executable format, POSIX a denied
    // permission.
    const caserun::PlatformError expected =
        caserun::PlatformError::from_os_code(caserun::testing::windows_build() ? 193 : 13);
    EXPECT_EQ(run_body(find_case("stdin_body_accepted").body),
              failure("spawn vorn: " + expected.debug_text(),
                      location_of("stdin_body_accepted", "expect(run_captured")));
    std::remove(not_a_program.c_str());
}

// Adds nothing to IntakeCases; it only groups the tests of prepare_scratch_home under a suite name
// of their own.
class ScratchHomeFixture : public IntakeCases {};

TEST_F(ScratchHomeFixture, FillsTheHomeAndSendsTheToolThere) {
    const caserun::ScratchDir home = caserun::make_scratch_dir().value();
    const caserun::LaunchDescription vorn = prepare_scratch_home(home.path());

    std::string tool = caserun::join_path(caserun::testing::build_dir(),
                                          std::string("vorn") + CASERUN_TEST_EXE_SUFFIX);
    // The settings file holds the path with forward slashes on each platform, because a bare
    // backslash inside a JSON string would begin an escape.
    std::replace(tool.begin(), tool.end(), '\\', '/');
    const std::string claude = caserun::join_path(home.path(), ".claude");
    // Compared as bytes, so key order, the lack of spaces and the lack of a final newline all
    // matter.
    EXPECT_EQ(read_file(caserun::join_path(claude, "settings.json")),
              R"({"env":{"VORN":")" + tool + R"(","LIVE":")" + tool + R"( live"},"hooks":{}})");
    EXPECT_EQ(read_file(caserun::join_path(claude, "LIVE_AGENT_IDS.json")),
              R"({"ids":[],"last_used":""})");
    EXPECT_EQ(entries_in(home.path()), (std::vector<std::string>{".claude", "drelk"}));
    EXPECT_EQ(entries_in(claude),
              (std::vector<std::string>{"LIVE_AGENT_IDS.json", "settings.json"}));
    EXPECT_EQ(entries_in(caserun::join_path(home.path(), "drelk")), std::vector<std::string>{});

    // The runtime variable names the double; the settings file still names the built tool.
    EXPECT_EQ(vorn.program, caserun::testing::helper_program("tool_double"));
    // Arguments and standard input are left for the caller to fill in.
    EXPECT_TRUE(vorn.arguments.empty());
    EXPECT_FALSE(vorn.standard_input.has_value());
    EXPECT_EQ(vorn.environment.entries(),
              (std::vector<std::pair<std::string, std::string>>{
                  {"DRELK_HOME", caserun::join_path(home.path(), "drelk")},
                  {"HOME", home.path()},
                  {"USERPROFILE", home.path()}}));
}

TEST_F(ScratchHomeFixture, AFileNamedClaudeStopsItBeforeAnythingIsWritten) {
    const caserun::ScratchDir home = caserun::make_scratch_dir().value();
    const std::string claude = caserun::join_path(home.path(), ".claude");
    ASSERT_TRUE(caserun::write_file(claude, "in the way").ok());
    // The code for a name already taken, on Windows and on POSIX.
    const caserun::PlatformError exists =
        caserun::PlatformError::from_os_code(caserun::testing::windows_build() ? 183 : 17);
    // The location is that of the unwrap inside prepare_scratch_home, so no case name is given to
    // look under.
    EXPECT_EQ(run_body([&] { (void)prepare_scratch_home(home.path()); }),
              failure(std::string(caserun::unexpected_error_text) + ": " + exists.debug_text(),
                      location_of("", "unwrap(create_dir_tree(claude")));
    EXPECT_EQ(read_file(claude), "in the way");
    // No drelk entry: the .claude directory is made first, and its failure ends the work.
    EXPECT_EQ(entries_in(home.path()), std::vector<std::string>{".claude"});
}

TEST_F(ScratchHomeFixture, ADirectoryAsTheToolIsALookupError) {
    const caserun::ScratchDir home = caserun::make_scratch_dir().value();
    // An existing path is not enough for the lookup: a directory is reported as not found, with
    // its path in debug form.
    const std::string directory = caserun::join_path(home.path(), "a directory");
    ASSERT_TRUE(caserun::create_dir_tree(directory).ok());
    env_.set("CASERUN_BIN_vorn", directory);
    EXPECT_EQ(run_body([&] { (void)prepare_scratch_home(home.path()); }),
              failure(std::string(caserun::unexpected_error_text) +
                          ": ToolLookupError { cause: Some(NotFoundError { path: " +
                          caserun::debug_string(directory) + " }) }",
                      location_of("", "unwrap(locate_tool")));
    // Both directories are already there, which shows that the tool is looked up only after they
    // have been made.
    EXPECT_EQ(entries_in(home.path()),
              (std::vector<std::string>{".claude", "a directory", "drelk"}));
}

}  // namespace
