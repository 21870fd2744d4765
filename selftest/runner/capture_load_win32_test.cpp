// Capture isolation under load; see capture_load_run.h.
//
// Known failure, disabled because it hangs rather than fails: with hundreds of case threads and
// threads started through `start_thread` (both made by `CreateThread` in
// launcher/native_thread_win32.cpp), the load suite either corrupts the heap (a crash inside
// `malloc` under the `thread_local` initialisation in runner/case_threads.cpp) or, after its
// complete report, never exits: `exit` waits for ever for the write lock of winpthreads' key
// table in `pthread_key_delete`. This toolchain keeps `thread_local` objects in winpthreads
// keys; the suspected cause is their bookkeeping for threads not made by `pthread_create`.
// Run it with `--gtest_also_run_disabled_tests --gtest_filter=*CaptureLoad*` once fixed.

#include "capture_load_run.h"

namespace caserun::testing {
namespace {

TEST(CaptureLoad, DISABLED_EveryLineLandsInItsOwnCaseInItsWritersOrder) {
    expect_isolated_capture_under_load();
}

}  // namespace
}  // namespace caserun::testing
