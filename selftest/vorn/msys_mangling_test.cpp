// Which positional bodies count as rewritten by an MSYS shell, and what the shell did.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "vorn/msys_mangling.h"

namespace vorn {
namespace {

// Gives bodies to `find_msys_mangling` and checks whether each is recognised as a path rewritten
// by an MSYS shell and, if so, how it is split. One table holds rewritten bodies, the other
// ordinary ones that look similar.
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
    // Stops on a mismatch, because the lines below read the expected folder, which ordinary rows
    // do not have.
    ASSERT_EQ(found.has_value(), GetParam().installation_folder.has_value());
    if (found) {
        EXPECT_EQ(found->installation_folder, *GetParam().installation_folder);
        EXPECT_EQ(found->typed_argument, GetParam().typed_argument);
    }
}

// In each row the folder and the typed argument joined together give the body again, with the
// slash between them belonging to the argument. Upper and lower case are treated alike when
// matching, but the result keeps the body's own spelling. In the last row the folder is just the
// drive, "C:".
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

// Near misses: folder names must match as a whole, so "Github" and "my-usr" do not count. The path
// must start the body, begin with a drive letter, use forward slashes and go on past the
// installation folder. The empty last field is not compared.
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
