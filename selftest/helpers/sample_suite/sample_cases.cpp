// Cases of the sample suite: one for each way a case can end. The runner's black-box tests
// name the abort locations of this file by line and column, so edits here move them.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "base/case_abort.h"
#include "runner/child_thread.h"
#include "runner/output_capture.h"
#include "runner/registration.h"

namespace {

// Lets `late_finisher` end only after `quick_finisher` has run, so that a parallel run
// reports them in the opposite order of their start.
struct Signal {
    std::mutex mutex;
    std::condition_variable changed;
    bool given = false;
};

Signal quick_finished;

void throw_escaped() {
    throw std::runtime_error("escaped through noexcept");
}

// An exception may not leave this function: the process ends through `std::terminate`.
void call_without_exceptions() noexcept {
    throw_escaped();
}

}  // namespace

CASERUN_TEST(passes) {}

CASERUN_TEST(fails_with_message) {
    caserun::fail("expected 42, got 41");
}

CASERUN_TEST(prints_then_passes) {
    caserun::print_out("shown only with --show-output\n");
}

CASERUN_TEST(prints_then_fails) {
    caserun::print_out("a line on stdout\n");
    caserun::print_err("a line on stderr\n");
    caserun::fail("the case went wrong");
}

CASERUN_TEST(quick_finisher) {
    {
        const std::lock_guard<std::mutex> guard(quick_finished.mutex);
        quick_finished.given = true;
    }
    quick_finished.changed.notify_all();
}

CASERUN_TEST(late_finisher) {
    std::unique_lock<std::mutex> lock(quick_finished.mutex);
    if (!quick_finished.changed.wait_for(lock, std::chrono::seconds(5),
                                         [] { return quick_finished.given; })) {
        caserun::fail("quick_finisher never ran");
    }
    lock.unlock();
    // Leaves `quick_finisher` time to hand its result to the run loop first.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

CASERUN_TEST(thread_prints) {
    caserun::print_out("before the thread\n");
    caserun::ChildThread child =
        caserun::start_thread([] { caserun::print_out("from the thread\n"); });
    if (!child.join())
        caserun::fail("the thread aborted");
    caserun::print_out("after the thread\n");
}

CASERUN_TEST(thread_aborts_after_ok) {
    caserun::ChildThread child = caserun::start_thread([] { caserun::fail("the thread gave up"); });
}

CASERUN_TEST_IGNORED(ignored_case, "waiting for a fix") {
    caserun::fail("must not run");
}

CASERUN_TEST(throws_std_exception) {
    throw std::runtime_error("disk on fire");
}

CASERUN_TEST(prints_invalid_utf8) {
    caserun::print_out("bytes \xff\xfe end\n");
    caserun::fail("output was not text");
}

CASERUN_TEST(terminates_process) {
    caserun::print_out("captured before the end\n");
    call_without_exceptions();
}
