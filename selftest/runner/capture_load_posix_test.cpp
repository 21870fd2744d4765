// Capture isolation under load; see capture_load_run.h.

#include "selftest/runner/capture_load_run.h"

namespace caserun::testing {
namespace {

TEST(CaptureLoad, EveryLineLandsInItsOwnCaseInItsWritersOrder) {
    expect_isolated_capture_under_load();
}

}  // namespace
}  // namespace caserun::testing
