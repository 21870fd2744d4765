// Output capture and the threads a case starts: what they share, and how their aborts count.

#include "runner/child_thread.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "base/case_abort.h"
#include "runner/abort_report.h"
#include "runner/output_capture.h"
#include "runner/run_overrides.h"

namespace caserun {
namespace {

// A case's view, on a thread of its own: a capture and a thread group, as the runner gives.
class CaseThreadsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        overrides::set_reported_thread_id(3);
        (void)compose_abort_report("drain", "takes the one-time note",
                                   std::source_location::current());
    }
    void TearDown() override {
        overrides::set_reported_thread_id(std::nullopt);
        // Turned off again so that a test that switched it on does not change the next one.
        set_capture_inheritance(false);
    }

    // Joins before it returns, so the tests may use locals by reference and read what the case's
    // own thread wrote. ChildThread objects made as locals of `body` are destroyed while the
    // capture and the group are still installed.
    void run_as_case(const std::function<void()>& body) {
        std::thread thread([&] {
            exchange_current_capture(capture);
            exchange_current_thread_group(group);
            body();
            exchange_current_capture(nullptr);
            exchange_current_thread_group(nullptr);
        });
        thread.join();
    }

    std::shared_ptr<CaptureBuffer> capture = std::make_shared<CaptureBuffer>();
    std::shared_ptr<CaseThreadGroup> group = std::make_shared<CaseThreadGroup>();
};

TEST_F(CaseThreadsTest, BothStreamsAndChildThreadsShareTheCaptureInWriteOrder) {
    set_capture_inheritance(true);
    run_as_case([] {
        print_out("out 1\n");
        print_err("err 1\n");
        ChildThread child = start_thread([] { print_out("child\n"); });
        // Joining here fixes the order: without it `child` could land after `out 2`.
        EXPECT_TRUE(child.join());
        print_out("out 2\n");
    });
    EXPECT_EQ(capture->take(), "out 1\nerr 1\nchild\nout 2\n");
    EXPECT_FALSE(group->unobserved_abort.load());
}

TEST_F(CaseThreadsTest, WithoutTheThreadStartHookChildrenHaveNoCapture) {
    set_capture_inheritance(false);
    // Starts as the wrong answer, so the test also fails if the child never runs.
    bool child_had_capture = true;
    run_as_case([&] {
        ChildThread child = start_thread([&] { child_had_capture = current_capture() != nullptr; });
        EXPECT_TRUE(child.join());
    });
    EXPECT_FALSE(child_had_capture);
}

TEST_F(CaseThreadsTest, JoinReportsTheAbortAndObservesIt) {
    set_capture_inheritance(true);
    std::source_location where;
    run_as_case([&] {
        ChildThread child = start_thread([&] {
            where = std::source_location::current();
            fail("child gave up", where);
        });
        // The false result tells the case about the abort, so the group stays unmarked, unlike
        // when only the destructor sees it.
        EXPECT_FALSE(child.join());
    });
    EXPECT_EQ(capture->take(), "\nthread '<unnamed>' (3) panicked at " +
                                   source_location_text(where) + ":\nchild gave up\n");
    EXPECT_FALSE(group->unobserved_abort.load());
}

TEST_F(CaseThreadsTest, AbortSeenOnlyByTheDestructorMarksTheCase) {
    // Nothing calls join() here; the destructor runs as the lambda ends, and the mark is read with
    // no further wait once the case's thread is done.
    run_as_case([] { ChildThread child = start_thread([] { fail("unobserved"); }); });
    EXPECT_TRUE(group->unobserved_abort.load());
}

TEST_F(CaseThreadsTest, ChildThatReturnsLeavesTheCaseUnmarked) {
    run_as_case([] { ChildThread child = start_thread([] {}); });
    EXPECT_FALSE(group->unobserved_abort.load());
}

TEST_F(CaseThreadsTest, AbortAfterDetachMarksTheCase) {
    std::promise<void> go;
    std::shared_future<void> started = go.get_future().share();
    run_as_case([&] {
        // `started` is captured by value because the detached thread can outlive the case's
        // lambda. The gate opens only after run_as_case has returned, so the abort comes after
        // both the detach and the end of the case's own thread.
        ChildThread child = start_thread([started] {
            started.wait();
            fail("after detach");
        });
        child.detach();
    });
    go.set_value();
    // The detached thread can only be watched through the mark it leaves.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The deadline of ten seconds turns a missing mark into a failed check instead of a hang.
    while (!group->unobserved_abort.load() && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::yield();
    }
    EXPECT_TRUE(group->unobserved_abort.load());
}

TEST_F(CaseThreadsTest, GrandchildrenShareTheCaseToo) {
    set_capture_inheritance(true);
    std::source_location where;
    run_as_case([&where] {
        ChildThread child = start_thread([&where] {
            // The grandchild is destroyed at the end of the child's lambda without a join() call.
            // The child itself returns normally, so its own join gives true, while the
            // grandchild's abort still marks the case's group.
            ChildThread grandchild = start_thread([&where] {
                print_out("grandchild\n");
                where = std::source_location::current();
                fail("deep", where);
            });
        });
        EXPECT_TRUE(child.join());
    });
    EXPECT_TRUE(group->unobserved_abort.load());
    EXPECT_EQ(capture->take(), "grandchild\n\nthread '<unnamed>' (3) panicked at " +
                                   source_location_text(where) + ":\ndeep\n");
}

TEST(CaptureBuffer, TakeEmptiesTheBuffer) {
    CaptureBuffer buffer;
    buffer.append("one");
    buffer.append("two");
    EXPECT_EQ(buffer.take(), "onetwo");
    EXPECT_EQ(buffer.take(), "");
    buffer.append("three");
    // The earlier take() calls left nothing behind, so only `three` comes back, this time in an
    // optional.
    EXPECT_EQ(buffer.take_for_abort(), std::optional<std::string>("three"));
}

}  // namespace
}  // namespace caserun
