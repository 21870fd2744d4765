// What a reminder body may hold, what is stored of it, and which positional bodies count as
// rewritten by an MSYS shell.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "vorn/reminder_body.h"

namespace vorn {
namespace {

// Checks accept_reminder_body through its value or its failure message, then find_msys_mangling
// through one table-driven test. That test takes its ManglingRow entries from two suites: bodies
// that must split into a folder and an argument, and near misses that must give nothing. The
// checks share no state.
TEST(ReminderBody, DropsTrailingLineEndsOnly) {
    EXPECT_EQ(accept_reminder_body("a\n").value(), "a");
    EXPECT_EQ(accept_reminder_body("a\r\n\n\r\n").value(), "a");
    EXPECT_EQ(accept_reminder_body("a\nb\n").value(), "a\nb");
    EXPECT_EQ(accept_reminder_body("\na").value(), "\na");
    // A lone CR is not a line end, and in the next check the final CR also shields the LF before
    // it, because stripping works from the end.
    EXPECT_EQ(accept_reminder_body("a\r").value(), "a\r");
    EXPECT_EQ(accept_reminder_body("a\n\r").value(), "a\n\r");
    EXPECT_EQ(accept_reminder_body(" ").value(), " ");
}

TEST(ReminderBody, RefusesEmptyOversizedAndIllFormedBodies) {
    EXPECT_EQ(accept_reminder_body("\n\r\n").failure().message, "the reminder body is empty");
    EXPECT_EQ(accept_reminder_body("").failure().message, "the reminder body is empty");
    // All 65537 bytes are line ends, so stripping first would give the "empty" message; the size
    // is judged on the unstripped body.
    EXPECT_EQ(accept_reminder_body(std::string(65537, '\n')).failure().message,
              "the reminder body is larger than 65536 bytes");
    EXPECT_EQ(accept_reminder_body("ab\xF4\x90\x80\x80").failure().message,
              "the reminder body is not valid UTF-8 (byte 2 of 6)");
    // Exactly 65536 bytes still pass, with the line end counted among them.
    EXPECT_EQ(accept_reminder_body(std::string(65535, 'x') + "\n").value(),
              std::string(65535, 'x'));
}

struct ManglingRow {
    std::string body;
    std::optional<std::string> installation_folder;  // nothing: an ordinary body
    std::string typed_argument;
};

void PrintTo(const ManglingRow& row, std::ostream* out) {
    *out << row.body;
}

class MsysManglingTable : public ::testing::TestWithParam<ManglingRow> {};

TEST_P(MsysManglingTable, IsRecognisedExactlyForPathsThroughAnInstallation) {
    const std::optional<MsysMangling> found = find_msys_mangling(GetParam().body);
    // Stops the test on a mismatch, so that below a found mangling implies the row has a folder to
    // dereference.
    ASSERT_EQ(found.has_value(), GetParam().installation_folder.has_value());
    if (found) {
        EXPECT_EQ(found->installation_folder, *GetParam().installation_folder);
        EXPECT_EQ(found->typed_argument, GetParam().typed_argument);
    }
}

// Folder and argument joined give back the body: the cut falls before the slash after the folder,
// letter case is ignored in matching but kept in the result. With "/usr/bin/" the cut falls before
// "/usr", so "C:/USR/BIN/env" leaves just "C:".
INSTANTIATE_TEST_SUITE_P(
    Mangled, MsysManglingTable,
    ::testing::Values(ManglingRow{"C:/Program Files/Git/gsd-plan-phase 19", "C:/Program Files/Git",
                                  "/gsd-plan-phase 19"},
                      ManglingRow{"c:/program files/git/", "c:/program files/git", "/"},
                      ManglingRow{"D:/PROGRAM FILES (X86)/Git/etc/profile",
                                  "D:/PROGRAM FILES (X86)/Git", "/etc/profile"},
                      ManglingRow{"C:/msys64/home/me", "C:/msys64", "/home/me"},
                      ManglingRow{"e:/MSYS32/tmp", "e:/MSYS32", "/tmp"},
                      ManglingRow{"C:/msys2/x", "C:/msys2", "/x"},
                      ManglingRow{"D:/tools/PortableGit/usr/bin/bash", "D:/tools/PortableGit",
                                  "/usr/bin/bash"},
                      ManglingRow{"C:/USR/BIN/env", "C:", "/USR/BIN/env"}));

// Each row misses one condition, such as forward slashes, a drive letter at the very start, a
// whole folder name ("Github" and "my-usr" do not count) or a slash after the folder.
INSTANTIATE_TEST_SUITE_P(
    Ordinary, MsysManglingTable,
    ::testing::Values(ManglingRow{"C:/Users/me/notes.txt", std::nullopt, ""},
                      ManglingRow{"C:\\Program Files\\Git\\gsd-plan-phase 19", std::nullopt, ""},
                      ManglingRow{"/gsd-plan-phase 19", std::nullopt, ""},
                      ManglingRow{"see C:/Program Files/Git/x", std::nullopt, ""},
                      ManglingRow{"C:/Program Files/Git", std::nullopt, ""},
                      ManglingRow{"C:/Program Files/Github/x", std::nullopt, ""},
                      ManglingRow{"C:/msys64", std::nullopt, ""},
                      ManglingRow{"C:/tools/my-usr/bin/x", std::nullopt, ""},
                      ManglingRow{"1:/msys64/x", std::nullopt, ""},
                      ManglingRow{"C:", std::nullopt, ""}, ManglingRow{"", std::nullopt, ""}));

}  // namespace
}  // namespace vorn
