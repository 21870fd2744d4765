// Finding the tool: where it lies beside the suite, how a wrapper command is split, the
// tool-path variable, the wrapper, the fallback beside the suites folder, and the two-line abort
// when nothing is found.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

#include "base/case_abort.h"
#include "base/debug_text.h"
#include "base/environment.h"
#include "launcher/launcher.h"
#include "launcher/tool_lookup.h"
#include "selftest/support/double_runs.h"
#include "selftest/support/scoped_env.h"
#include "selftest/support/test_platform.h"

namespace caserun::testing {
namespace {

// Checks how a tool's name becomes a program to start, from pure path and word rules up to real
// lookups and runs. The table tests at the start feed strings to `fallback_tool_path`,
// `program_as_checked` and `split_wrapper_words` and touch no files. The LocateTool fixtures then
// drive `locate_tool` through environment variables, which belong to the whole process, so SetUp
// clears them and TearDown restores them. A bad path in the variable comes back as an error value,
// while an unset variable with no file at the fallback throws CaseAbort. The fallback depends on
// where the running executable lies, so it is tested through a separate probe program.
struct FallbackCase {
    const char* label;
    // The style is data and not a build setting, so the Windows and POSIX rows both run on either
    // system.
    const PathStyle* style;
    std::string suite;
    std::string tool;
};

void PrintTo(const FallbackCase& row, std::ostream* out) {
    *out << row.label;
}

class FallbackToolPath : public ::testing::TestWithParam<FallbackCase> {};

// The file name goes first, then one folder if it is called exactly `suites`, and the tool name is
// put in their place. The Windows style also adds .exe to the plain name "vorn" passed here.
TEST_P(FallbackToolPath, DropsTheFileNameAndOneSuitesFolder) {
    EXPECT_EQ(fallback_tool_path(GetParam().suite, "vorn", *GetParam().style), GetParam().tool);
}

// The separator that survives is the one in front of the dropped part: "Z:\\work/suites\\x.exe"
// loses "x.exe" and then "suites\\", which leaves "Z:\\work/" and gives "Z:\\work/vorn.exe". The
// folder name is compared with its case, even in the Windows style, and must match as a whole, so
// "Suites" and "mysuites" both stay.
INSTANTIATE_TEST_SUITE_P(
    Paths, FallbackToolPath,
    ::testing::Values(
        FallbackCase{"windows_in_suites", &windows_path_style,
                     "C:\\b\\suites\\new_alarm_intake.exe", "C:\\b\\vorn.exe"},
        FallbackCase{"windows_elsewhere", &windows_path_style, "C:\\b\\new_alarm_intake.exe",
                     "C:\\b\\vorn.exe"},
        FallbackCase{"windows_forward_slashes", &windows_path_style, "C:/b/suites/x.exe",
                     "C:/b/vorn.exe"},
        FallbackCase{"windows_mixed", &windows_path_style, "Z:\\work/suites\\x.exe",
                     "Z:\\work/vorn.exe"},
        FallbackCase{"windows_suites_at_the_root", &windows_path_style, "C:\\suites\\x.exe",
                     "C:\\vorn.exe"},
        FallbackCase{"windows_only_one_suites_dropped", &windows_path_style,
                     "C:\\suites\\suites\\x.exe", "C:\\suites\\vorn.exe"},
        FallbackCase{"windows_other_case_is_another_name", &windows_path_style,
                     "C:\\b\\Suites\\x.exe", "C:\\b\\Suites\\vorn.exe"},
        FallbackCase{"windows_name_ending_in_suites", &windows_path_style, "C:\\b\\mysuites\\x.exe",
                     "C:\\b\\mysuites\\vorn.exe"},
        FallbackCase{"windows_no_directory", &windows_path_style, "x.exe", "vorn.exe"},
        FallbackCase{"posix_in_suites", &posix_path_style, "/b/suites/new_alarm_intake", "/b/vorn"},
        FallbackCase{"posix_elsewhere", &posix_path_style, "/b/new_alarm_intake", "/b/vorn"},
        FallbackCase{"posix_suites_at_the_root", &posix_path_style, "/suites/x", "/vorn"},
        FallbackCase{"posix_backslash_is_part_of_a_name", &posix_path_style, "/b/a\\suites/x",
                     "/b/a\\suites/vorn"},
        FallbackCase{"posix_no_directory", &posix_path_style, "x", "vorn"}),
    ByLabel());

// `located` is the path as the lookup found it, and `program` is the text that is handed on to be
// started.
struct CheckedCase {
    const char* label;
    const PathStyle* style;
    std::string located;
    std::string program;
};

void PrintTo(const CheckedCase& row, std::ostream* out) {
    *out << row.label;
}

class ProgramAsChecked : public ::testing::TestWithParam<CheckedCase> {};

// A name without a separator would be searched for on PATH when started, which could run another
// file than the one the lookup checked. A leading "./" or ".\\" ties it to the current directory;
// a path that already names a place is left as it is.
TEST_P(ProgramAsChecked, ABareNameKeepsTheCurrentDirectory) {
    EXPECT_EQ(program_as_checked(GetParam().located, *GetParam().style), GetParam().program);
}

// What counts as a bare name depends on the style. "c:vorn" is an ordinary name on POSIX and
// becomes "./c:vorn", while "C:vorn.exe" names a drive on Windows and stays. An empty path stays
// empty, since a prefix would turn it into the current directory.
INSTANTIATE_TEST_SUITE_P(
    Paths, ProgramAsChecked,
    ::testing::Values(
        CheckedCase{"posix_bare", &posix_path_style, "vorn", "./vorn"},
        CheckedCase{"posix_relative", &posix_path_style, "bin/vorn", "bin/vorn"},
        CheckedCase{"posix_dot_relative", &posix_path_style, "./vorn", "./vorn"},
        CheckedCase{"posix_absolute", &posix_path_style, "/b/vorn", "/b/vorn"},
        CheckedCase{"posix_backslash_is_part_of_a_name", &posix_path_style, "a\\vorn", "./a\\vorn"},
        CheckedCase{"posix_colon_is_part_of_a_name", &posix_path_style, "c:vorn", "./c:vorn"},
        CheckedCase{"posix_empty_stays_empty", &posix_path_style, "", ""},
        CheckedCase{"windows_bare", &windows_path_style, "vorn.exe", ".\\vorn.exe"},
        CheckedCase{"windows_relative", &windows_path_style, "bin\\vorn.exe", "bin\\vorn.exe"},
        CheckedCase{"windows_forward_slash", &windows_path_style, "bin/vorn.exe", "bin/vorn.exe"},
        CheckedCase{"windows_drive_relative", &windows_path_style, "C:vorn.exe", "C:vorn.exe"},
        CheckedCase{"windows_absolute", &windows_path_style, "C:\\b\\vorn.exe", "C:\\b\\vorn.exe"}),
    ByLabel());

struct SplitCase {
    const char* label;
    std::string value;
    std::vector<std::string> words;
};

void PrintTo(const SplitCase& row, std::ostream* out) {
    *out << row.label;
}

class WrapperWords : public ::testing::TestWithParam<SplitCase> {};

// Each blank separates, and empty words are kept, so a value with n blanks gives n + 1 words: " a
// " has two and gives "", "a", "". Even an empty value gives one word, so there is a first word to
// use as the program.
TEST_P(WrapperWords, SplitAtEverySingleBlank) {
    EXPECT_EQ(split_wrapper_words(GetParam().value), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(
    Values, WrapperWords,
    ::testing::Values(SplitCase{"empty", "", {""}}, SplitCase{"one", "a", {"a"}},
                      SplitCase{"two", "a b", {"a", "b"}},
                      SplitCase{"double_blank", "a  b", {"a", "", "b"}},
                      SplitCase{"blanks_around", " a ", {"", "a", ""}},
                      SplitCase{"only_a_blank", " ", {"", ""}},
                      SplitCase{"tab_and_line_feed_stay", "a\tb\nc", {"a\tb\nc"}}),
    ByLabel());

TEST(DebugTexts, ToolLookupErrorShowsThePathAsADebugString) {
    // The path is escaped on output, so each single backslash in it appears as two in the text,
    // which takes four in this literal.
    EXPECT_EQ(ToolLookupError{"C:\\b\\vorn.exe"}.debug_text(),
              "ToolLookupError { cause: Some(NotFoundError { path: \"C:\\\\b\\\\vorn.exe\" }) }");
}

// Whether `name` starts with the tool-path prefix in any letter case.
bool has_tool_path_prefix(const std::string& name) {
    if (name.size() < tool_path_variable_prefix.size())
        return false;
    for (std::size_t at = 0; at < tool_path_variable_prefix.size(); ++at) {
        const char c = name[at];
        const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
        if (upper != tool_path_variable_prefix[at])
            return false;
    }
    return true;
}

// Every tool-path variable and the wrapper variable are taken away for the test and put back
// after it, so that what the test sets is all there is.
class LocateTool : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const auto& [name, value] : environment_snapshot()) {
            if (has_tool_path_prefix(name) || name == wrapper_variable_name()) {
                saved_.emplace_back(name, value);
                remove_variable(name);
            }
        }
    }
    void TearDown() override {
        for (const std::string& name : set_)
            remove_variable(name);
        for (const auto& [name, value] : saved_)
            set_variable(name, value);
    }
    void set(const std::string& name, const std::string& value) {
        set_.push_back(name);
        set_variable(name, value);
    }

    ToolFiles files_;

  private:
    std::vector<std::pair<std::string, std::string>> saved_;
    std::vector<std::string> set_;
};

TEST_F(LocateTool, EmptyVariableIsALookupErrorWithAnEmptyPath) {
    set("CASERUN_BIN_vorn", "");
    // A variable that is set but empty still counts as set: the lookup neither goes on to the
    // fallback nor aborts as it does for an unset one.
    auto located = locate_tool("vorn");
    ASSERT_FALSE(located.ok());
    EXPECT_EQ(located.error().debug_text(),
              "ToolLookupError { cause: Some(NotFoundError { path: \"\" }) }");
}

TEST_F(LocateTool, DirectoryIsALookupErrorNotAnAbort) {
    set("CASERUN_BIN_vorn", files_.directory());
    auto located = locate_tool("vorn");
    ASSERT_FALSE(located.ok());
    EXPECT_EQ(located.error().path, files_.directory());
    // The folder's path is only known at run time, so the expected text is put together with the
    // same escaping that the error uses.
    EXPECT_EQ(located.error().debug_text(), "ToolLookupError { cause: Some(NotFoundError { path: " +
                                                debug_string(files_.directory()) + " }) }");
}

TEST_F(LocateTool, MissingFileNamedByTheVariableIsALookupError) {
    set("CASERUN_BIN_vorn", files_.path("absent"));
    auto located = locate_tool("vorn");
    ASSERT_FALSE(located.ok());
    EXPECT_EQ(located.error().path, files_.path("absent"));
}

TEST_F(LocateTool, RegularFileIsTheProgram) {
    set("CASERUN_BIN_vorn", helper_program("tool_double"));
    auto located = locate_tool("vorn");
    ASSERT_TRUE(located.ok()) << located.error().debug_text();
    EXPECT_EQ(located.value().program, helper_program("tool_double"));
    // Without a wrapper only the program is filled in; arguments, environment and input are left
    // for the caller to add.
    EXPECT_EQ(located.value().arguments, std::vector<std::string>{});
    EXPECT_TRUE(located.value().environment.empty());
    EXPECT_FALSE(located.value().standard_input.has_value());
}

// A CI file written for Windows, where names ignore case, names the tool the same way on POSIX;
// the exact spelling wins where both are set.
TEST_F(LocateTool, AVariableInOtherLetterCaseNamesTheTool) {
    set("CASERUN_BIN_VORN", helper_program("tool_double"));
    auto located = locate_tool("vorn");
    ASSERT_TRUE(located.ok()) << located.error().debug_text();
    EXPECT_EQ(located.value().program, helper_program("tool_double"));

    set("CASERUN_BIN_vorn", files_.path("exact"));
    located = locate_tool("vorn");
    ASSERT_FALSE(located.ok());
    EXPECT_EQ(located.error().path, files_.path("exact"));
}

struct WrapperCase {
    const char* label;
    std::string wrapper;
    std::string program;
    // The words after the first, without the tool's own path, which the test appends as the last
    // argument.
    std::vector<std::string> leading_arguments;
};

void PrintTo(const WrapperCase& row, std::ostream* out) {
    *out << row.label;
}

// LocateTool already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class LocateToolWrapper : public LocateTool, public ::testing::WithParamInterface<WrapperCase> {};

TEST_P(LocateToolWrapper, WordsBecomeProgramAndFirstArguments) {
    set("CASERUN_BIN_vorn", helper_program("tool_double"));
    set(std::string(wrapper_variable_name()), GetParam().wrapper);
    auto located = locate_tool("vorn");
    ASSERT_TRUE(located.ok()) << located.error().debug_text();
    // With "runner --quiet -x" the program is "runner" and the arguments are "--quiet", "-x" and
    // then the tool's path.
    std::vector<std::string> arguments = GetParam().leading_arguments;
    arguments.push_back(helper_program("tool_double"));
    EXPECT_EQ(located.value().program, GetParam().program);
    EXPECT_EQ(located.value().arguments, arguments);
}

// The wrapper is not checked as the tool is: "runner" need not exist, and a leading blank makes
// the first word, and so the program, empty without failing the lookup.
INSTANTIATE_TEST_SUITE_P(
    Words, LocateToolWrapper,
    ::testing::Values(WrapperCase{"one_word", "runner", "runner", {}},
                      WrapperCase{"with_options", "runner --quiet -x", "runner", {"--quiet", "-x"}},
                      WrapperCase{
                          "two_blanks_make_an_empty_word", "runner  -x", "runner", {"", "-x"}},
                      WrapperCase{"leading_blank", " runner", "", {"runner"}},
                      WrapperCase{"trailing_blank", "runner ", "runner", {""}},
                      WrapperCase{"tab_is_no_separator", "run\tner", "run\tner", {}}),
    ByLabel());

// An empty wrapper is set: it gives one empty word, the program.
TEST_F(LocateTool, EmptyWrapperIsAnEmptyProgram) {
    set("CASERUN_BIN_vorn", helper_program("tool_double"));
    set(std::string(wrapper_variable_name()), "");
    auto located = locate_tool("vorn");
    ASSERT_TRUE(located.ok());
    EXPECT_EQ(located.value().program, "");
    EXPECT_EQ(located.value().arguments, std::vector<std::string>{helper_program("tool_double")});
}

// "\xed\xa0\x80" is a lone surrogate on Windows and invalid UTF-8 on POSIX: no valid text.
const std::string not_text = "\xed\xa0\x80";

// One invalid part discards the whole value: the readable "runner " in front is not used either,
// and the tool is started directly.
TEST_F(LocateTool, WrapperThatIsNoValidTextCountsAsUnset) {
    set("CASERUN_BIN_vorn", helper_program("tool_double"));
    set(std::string(wrapper_variable_name()), "runner " + not_text);
    auto located = locate_tool("vorn");
    ASSERT_TRUE(located.ok());
    EXPECT_EQ(located.value().program, helper_program("tool_double"));
    EXPECT_EQ(located.value().arguments, std::vector<std::string>{});
}

// Nothing at the fallback either: the test executables are not in a `suites` folder, and no
// tool of this name is built.
TEST_F(LocateTool, AbortsWithTheUnitTestHintWhenNoToolPathVariableExists) {
    // The call to `locate_tool` must stay exactly two lines below this one, since the abort is
    // expected to report the caller's line.
    const auto line = std::source_location::current().line() + 2;
    try {
        (void)locate_tool("caserun_absent_tool");
        // Returning at all is a failure, whether with a value or an error, because this case has
        // to leave by exception.
        ADD_FAILURE() << "locate_tool returned";
    } catch (const CaseAbort& abort) {
        EXPECT_EQ(abort.message,
                  "`CASERUN_BIN_caserun_absent_tool` is unset\n"
                  "help: if this is running within a unit test, move it to an integration test to "
                  "gain access to "
                  "`CASERUN_BIN_caserun_absent_tool`");
        EXPECT_EQ(abort.where.line(), line);
    }
}

// The list depends on names, not values, so B appears although it is empty. CASERUN_BINARY lacks
// the underscore after BIN and is no match, and a name that is no valid text is left out. With at
// least one name to show, the list replaces the unit-test hint.
TEST_F(LocateTool, AbortListsTheNamesThatHaveAToolPathVariable) {
    set("CASERUN_BIN_A", "x");
    set("CASERUN_BIN_B", "");
    set("CASERUN_BINARY", "not a tool-path variable");
    set("CASERUN_BIN_" + not_text, "a name that is no valid text");
    try {
        (void)locate_tool("caserun_absent_tool");
        ADD_FAILURE() << "locate_tool returned";
    } catch (const CaseAbort& abort) {
        EXPECT_EQ(abort.message,
                  "`CASERUN_BIN_caserun_absent_tool` is unset\n"
                  "help: available binary names are \"A\", \"B\"");
    }
}

// A bare name in the variable, with one file of that name in the current directory and another
// on PATH: the lookup checks the first, so the first is the one that runs.
class LocateToolBareName : public LocateTool {
  protected:
    void SetUp() override {
        // The base class goes first, so that the inherited variables are saved and cleared before
        // this fixture adds its own state.
        LocateTool::SetUp();
        saved_directory_ = std::filesystem::current_path();
        std::filesystem::create_directory(files_.path("here"));
        std::filesystem::create_directory(files_.path("on_path"));
        // The one on PATH is another program: without PROBE_OUTPUT it records nothing and
        // exits with status 2.
        std::filesystem::copy_file(join(join(join(CASERUN_TEST_HELPERS_DIR, "lookup"), "suites"),
                                        std::string("locate_probe") + CASERUN_TEST_EXE_SUFFIX),
                                   join(files_.path("on_path"), bare_name()));
        // Changed last, so that a relative path used in the copy above is still resolved against
        // the original directory.
        std::filesystem::current_path(files_.path("here"));
    }
    void TearDown() override {
        // The current directory is shared by the whole process, so it is put back before the base
        // class cleans up and before later tests run.
        std::filesystem::current_path(saved_directory_);
        LocateTool::TearDown();
    }
    static std::string bare_name() { return std::string("vorn") + CASERUN_TEST_EXE_SUFFIX; }
    // Not part of SetUp, because one test needs the current directory to be without the file.
    void put_double_here() {
        std::filesystem::copy_file(helper_program("tool_double"),
                                   join(files_.path("here"), bare_name()));
    }

  private:
    std::filesystem::path saved_directory_;
};

TEST_F(LocateToolBareName, StartsTheFileCheckedInTheCurrentDirectory) {
    put_double_here();
    // PATH names only the folder with the other program, so a start by bare name would pick up
    // that one.
    const ScopedVariable path("PATH", files_.path("on_path"));
    set("CASERUN_BIN_vorn", bare_name());
    auto located = locate_tool("vorn");
    ASSERT_TRUE(located.ok()) << located.error().debug_text();
    EXPECT_EQ(located.value().program, join(".", bare_name()));
    // Moves the description out of the result, so `located` must not be used from here on.
    LaunchDescription description = std::move(located).value();
    files_.record_into(description, "record");
    // Status 0 and a written record together identify the double, as the program on PATH would
    // exit with 2 and record nothing.
    EXPECT_EQ(run_or_fail(description).status, 0u);
    EXPECT_FALSE(files_.record("record").all("arg").empty());
}

// A file of this name does exist on PATH, so the failure shows that the lookup does not search
// there. The error carries the name as it was set, without the "./" or ".\\" prefix.
TEST_F(LocateToolBareName, WithoutAFileInTheCurrentDirectoryTheLookupFails) {
    const ScopedVariable path("PATH", files_.path("on_path"));
    set("CASERUN_BIN_vorn", bare_name());
    auto located = locate_tool("vorn");
    ASSERT_FALSE(located.ok());
    EXPECT_EQ(located.error().path, bare_name());
}

// The probe runs from lookup/suites/, with the double copied to lookup/located_double.
class LocateToolFallback : public LocateTool {
  protected:
    // Has the probe look up `name` in a process of its own, then reads back the record it wrote to
    // the PROBE_OUTPUT file. Status 0 is expected even when the lookup aborts, because the probe
    // records the abort instead of failing.
    tool_double::Record probe(const std::string& name) {
        LaunchDescription description;
        description.program = join(join(join(CASERUN_TEST_HELPERS_DIR, "lookup"), "suites"),
                                   std::string("locate_probe") + CASERUN_TEST_EXE_SUFFIX);
        add_arg(description, name);
        set_env(description, "PROBE_OUTPUT", files_.path("probe"));
        EXPECT_EQ(run_or_fail(description).status, 0u);
        return tool_double::parse_record(read_whole_file(files_.path("probe")));
    }
};

TEST_F(LocateToolFallback, UsesTheToolOneLevelAboveTheSuitesFolder) {
    const tool_double::Record found = probe("located_double");
    // The probe lies in lookup/suites, so dropping its file name and that folder leaves lookup,
    // where the double's copy is.
    EXPECT_EQ(
        found.texts("program"),
        std::vector<std::string>{join(join(CASERUN_TEST_HELPERS_DIR, "lookup"),
                                      std::string("located_double") + CASERUN_TEST_EXE_SUFFIX)});
    EXPECT_EQ(found.texts("arg"), std::vector<std::string>{});
}

TEST_F(LocateToolFallback, AbortsWhenNoFileIsThere) {
    const tool_double::Record found = probe("located_nowhere");
    // Must stop the test when it fails, since the next check reads the first entry.
    ASSERT_EQ(found.all("abort").size(), 1u);
    // The probe records the message as hex, so it is decoded before the comparison.
    EXPECT_EQ(tool_double::from_hex(found.all("abort")[0].at(1)),
              "`CASERUN_BIN_located_nowhere` is unset\n"
              "help: if this is running within a unit test, move it to an integration test to gain "
              "access to "
              "`CASERUN_BIN_located_nowhere`");
}

}  // namespace
}  // namespace caserun::testing
