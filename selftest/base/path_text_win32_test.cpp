/*
 * Checks that a source path's forward slashes come back as backslashes on Windows.
 */
#include <gtest/gtest.h>

#include "base/path_text.h"

namespace caserun {
namespace {

TEST(SourcePathText, UsesBackslashesOnWindows) {
    EXPECT_EQ(source_path_text("tests/new_alarm_intake.cpp"), "tests\\new_alarm_intake.cpp");
}

}  // namespace
}  // namespace caserun
