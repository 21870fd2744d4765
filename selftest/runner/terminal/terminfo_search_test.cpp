/*
 * Checks which directories are searched for a terminal description, which candidate file decides
 * the result, and when the built-in mintty description steps in. Each case passes its settings in
 * a TerminfoEnvironment, so no process variable has to be changed. The file tests build a
 * temporary tree through TerminfoTree and compare the first name of the description found, which
 * is why each entry is named after its place. A missing candidate lets the search go on, while one
 * that exists but cannot be used ends it.
 */
#include "runner/terminal/terminfo_search.h"

#include <gtest/gtest.h>

#include "runner/terminal/terminfo_platform.h"
#include "selftest/runner/terminal/terminfo_search_fixture.h"
#include "selftest/support/test_paths.h"

namespace caserun {
namespace {

using testing::join;

TEST(TerminfoSearchDirectories, FollowTheEnvironment) {
    struct Row {
        TerminfoEnvironment environment;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> defaults = {"/etc/terminfo", "/lib/terminfo",
                                               "/usr/share/terminfo", "/boot/system/data/terminfo"};
    // Takes its list by value and appends the defaults, since directories from the environment
    // come before the system ones.
    auto with_defaults = [&](std::vector<std::string> first) {
        first.insert(first.end(), defaults.begin(), defaults.end());
        return first;
    };
    // A set terminfo_dirs replaces both the home directory and the defaults, but not terminfo.
    // Splitting "/a::/b:" gives /a, empty, /b, empty, and each empty entry becomes
    // /usr/share/terminfo, repeats included. An empty terminfo_dirs is one empty entry, so it
    // differs from an unset one, which gives all the defaults.
    const Row rows[] = {
        {{}, defaults},
        {{.home = "/h"}, with_defaults({join("/h", ".terminfo")})},
        {{.terminfo = "/t", .home = "/h"}, with_defaults({"/t", join("/h", ".terminfo")})},
        {{.terminfo = "/t", .terminfo_dirs = "/a::/b:", .home = "/h"},
         {"/t", "/a", "/usr/share/terminfo", "/b", "/usr/share/terminfo"}},
        {{.terminfo_dirs = ""}, {"/usr/share/terminfo"}},
        {{.terminfo_dirs = "/only"}, {"/only"}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(terminfo_search_directories(row.environment), row.expected);
    }
}

// A single dot is accepted, alone or inside a name, but two in a row are refused even in the
// middle, as in "x..y".
TEST(TerminfoSearch, SafeNamesStayInsideTheDirectories) {
    for (std::string_view name : {"xterm-256color", "vt100", "screen.xterm", "a+b", "."}) {
        EXPECT_TRUE(is_safe_terminal_name(name)) << name;
    }
    // The last name needs its length spelled out; built from the literal alone it would end at the
    // NUL and test just "a".
    const std::string_view unsafe[] = {"",     "..",   "../x", "a/b",
                                       "a\\b", "x..y", "c:x",  std::string_view("a\0b", 3)};
    for (std::string_view name : unsafe) {
        EXPECT_FALSE(is_safe_terminal_name(name)) << name;
    }
}

class TerminfoSearchFiles : public testing::TerminfoTree {};

// Paths of this tree hold a drive colon on Windows, so these rows reach two directories
// through `TERMINFO` and the home directory rather than through `TERMINFO_DIRS`.
TEST_F(TerminfoSearchFiles, FindsTheFirstExistingCandidate) {
    // An entry lies under the first letter of its name or under that letter's hex code, and x is
    // 0x78. Having both in one directory shows which is tried first.
    put("one/x/xdemo", entry("from-one-letter"));
    put("one/78/xdemo", entry("from-one-hex"));
    put("two/x/xdemo", entry("from-two"));
    put("hex/78/xdemo", entry("from-hex"));
    put("home/.terminfo/x/xdemo", entry("from-home"));
    struct Row {
        const char* what;
        TerminfoEnvironment environment;
        const char* expected;
    };
    // In the terminfo_dirs row the home directory does hold xdemo, so "(none)" proves that it is
    // not searched. The row without term shows that msyscon alone does not bring in the mintty
    // description.
    const Row rows[] = {
        {"letter before hex", {.term = "xdemo", .terminfo = path("one")}, "from-one-letter"},
        {"hex level", {.term = "xdemo", .terminfo = path("hex")}, "from-hex"},
        {"TERMINFO before home",
         {.term = "xdemo", .terminfo = path("two"), .home = path("home")},
         "from-two"},
        {"missing directory skipped",
         {.term = "xdemo", .terminfo = path("absent"), .home = path("home")},
         "from-home"},
        {"TERMINFO_DIRS replaces home",
         {.term = "xdemo", .terminfo_dirs = "absent", .home = path("home")},
         "(none)"},
        {"other name", {.term = "xother", .terminfo = path("one")}, "(none)"},
        {"no TERM", {.terminfo = path("one"), .msyscon = "mintty.exe"}, "(none)"},
        {"empty TERM", {.term = "", .terminfo = path("one")}, "(none)"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(found_name(row.environment), row.expected) << row.what;
}

// The first candidate that exists decides, even when it cannot be used.
TEST_F(TerminfoSearchFiles, UnusableFirstCandidateMeansNoDescription) {
    // This valid entry would be found if the search went on past an unusable candidate; the
    // "absent" row proves that it can be reached.
    put("home/.terminfo/x/xdemo", entry("later"));
    put("broken/x/xdemo", "not a description");
    // The file begins as a valid description, so its size alone, just above the limit, has to rule
    // it out.
    put("large/x/xdemo", entry("large") + std::string(terminfo_file_limit, '\0'));
    std::filesystem::create_directories(root_ / "folder" / "x" / "xdemo");
    const std::pair<const char*, const char*> rows[] = {
        {"absent", "later"}, {"broken", "(none)"}, {"large", "(none)"}, {"folder", "(none)"}};
    for (const auto& [first, expected] : rows) {
        TerminfoEnvironment environment{
            .term = "xdemo", .terminfo = path(first), .home = path("home")};
        EXPECT_EQ(found_name(environment), expected) << first;
    }
}

TEST_F(TerminfoSearchFiles, ReadsRegularFilesUpToTheLimit) {
    put("at-limit", std::string(1000, 'a'));
    put("over-limit", std::string(1001, 'b'));
    // The limit is inclusive: 1000 bytes are read whole, while 1001 make the file unreadable
    // rather than cut short.
    CandidateFile at_limit = read_candidate_file(path("at-limit"), 1000);
    EXPECT_EQ(at_limit.state, CandidateState::read);
    EXPECT_EQ(at_limit.bytes, std::string(1000, 'a'));
    EXPECT_EQ(read_candidate_file(path("over-limit"), 1000).state, CandidateState::unreadable);
    EXPECT_EQ(read_candidate_file(path("absent"), 1000).state, CandidateState::missing);
    EXPECT_EQ(read_candidate_file(path("absent/below"), 1000).state, CandidateState::missing);
    // An empty relative path names the root of the tree. A directory exists, so it counts as
    // unreadable, not missing, and would end a search.
    EXPECT_EQ(read_candidate_file(path(""), 1000).state, CandidateState::unreadable);
    EXPECT_TRUE(is_existing_directory(path("")));
    EXPECT_FALSE(is_existing_directory(path("at-limit")));
    EXPECT_FALSE(is_existing_directory(path("absent")));
}

// A name that walks out of a search directory finds nothing, even when the file it points at
// is a valid description.
TEST_F(TerminfoSearchFiles, RefusesNamesThatLeaveTheDirectory) {
    put("db/x/xdemo", entry("outside"));
    // The first letter of "../x/xdemo" is a dot, so a plain join would give db/sub/./../x/xdemo,
    // which leads to the valid file in db/x. The sub directory has to exist for that path to
    // resolve.
    std::filesystem::create_directories(root_ / "db" / "sub" / ".");
    EXPECT_EQ(found_name({.term = "../x/xdemo", .terminfo = path("db/sub")}), "(none)");
    EXPECT_EQ(found_name({.term = path("db/x/xdemo"), .terminfo = path("db")}), "(none)");
    // Finding the same file by its plain name shows that the two refusals above were due to the
    // names.
    EXPECT_EQ(found_name({.term = "xdemo", .terminfo = path("db")}), "outside");
}

TEST_F(TerminfoSearchFiles, FallsBackToMinttyUnderMsys) {
    // The file sits under c, the first letter of the name, and exists without being a description.
    // Without msyscon that would end in "(none)".
    put("db/c/caserun-no-such-terminal", "not a description");
    const std::string missing = "caserun-no-such-terminal-either";
    struct Row {
        const char* what;
        TerminfoEnvironment environment;
        const char* expected;
    };
    // Rows without terminfo search the default directories of the machine, so the name must be one
    // that no system has. The fallback covers a missing file, an unusable one and a refused name
    // alike, but msyscon must match "mintty.exe" exactly, case included.
    const Row rows[] = {
        {"no file", {.term = missing, .msyscon = "mintty.exe"}, "cygwin"},
        {"unreadable file",
         {.term = "caserun-no-such-terminal", .terminfo = path("db"), .msyscon = "mintty.exe"},
         "cygwin"},
        {"unsafe name", {.term = "../" + missing, .msyscon = "mintty.exe"}, "cygwin"},
        {"other console", {.term = missing, .msyscon = "ConEmu"}, "(none)"},
        {"case matters", {.term = missing, .msyscon = "MINTTY.EXE"}, "(none)"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(found_name(row.environment), row.expected) << row.what;
}

// Whole containers are compared, so an added capability fails here too. The parentheses around the
// expected values are needed because the macro would otherwise split its arguments at the commas
// inside the braces.
TEST(TerminfoSearch, MinttyDescriptionHoldsExactlyItsCapabilities) {
    TerminfoDescription description = mintty_description();
    EXPECT_EQ(description.names, std::vector<std::string>{"cygwin"});
    EXPECT_TRUE(description.booleans.empty());
    EXPECT_EQ(description.numbers, (decltype(description.numbers){{"colors", 8}}));
    EXPECT_EQ(description.strings, (decltype(description.strings){{"bold", "\x1b[1m"},
                                                                  {"setab", "\x1b[4%p1%dm"},
                                                                  {"setaf", "\x1b[3%p1%dm"},
                                                                  {"sgr0", "\x1b[0m"}}));
}

}  // namespace
}  // namespace caserun
