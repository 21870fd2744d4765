// Capture isolation under load; see capture_load_run.h. On this toolchain it also guards the
// rule of runner/thread_slot.h: a `thread_local` with a destructor on threads made by
// `CreateThread` once corrupted the heap or hung the process at exit under this load.

#include "selftest/runner/capture_load_run.h"

namespace caserun::testing {
namespace {

TEST(CaptureLoad, EveryLineLandsInItsOwnCaseInItsWritersOrder) {
    expect_isolated_capture_under_load();
}

}  // namespace
}  // namespace caserun::testing
