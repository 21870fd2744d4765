// Device names exist in every Windows directory; as candidates they must be refused before
// any read, since a read from a console can wait for ever.

#include <gtest/gtest.h>

#include "runner/terminal/terminfo_platform.h"
#include "selftest/runner/terminal/terminfo_search_fixture.h"

namespace caserun {
namespace {

class TerminfoDevices : public testing::TerminfoTree {};

TEST_F(TerminfoDevices, RefusesDeviceNames) {
    std::filesystem::create_directories(root_ / "db" / "N");
    std::filesystem::create_directories(root_ / "db" / "C");
    EXPECT_EQ(read_candidate_file(path("db\\N\\NUL"), 4096).state, CandidateState::unreadable);
    EXPECT_EQ(read_candidate_file(path("db\\C\\CONIN$"), 4096).state, CandidateState::unreadable);
}

}  // namespace
}  // namespace caserun
