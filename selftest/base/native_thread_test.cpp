// Named threads with a stack size: start, join, detach and the calling thread's identifier.

#include "base/native_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>

namespace caserun {
namespace {

TEST(NativeThread, RunsTheBodyAndJoinWaitsForIt) {
    std::atomic<int> runs{0};
    std::uint64_t body_id = 0;
    PlatformResult<NativeThread> thread = start_native_thread(
        [&] {
            body_id = current_thread_id();
            runs.fetch_add(1);
        },
        64 * 1024, "joined");
    ASSERT_TRUE(thread);
    EXPECT_TRUE(thread->joinable());
    thread->join();
    EXPECT_FALSE(thread->joinable());
    EXPECT_EQ(runs.load(), 1);
    EXPECT_NE(body_id, current_thread_id());
    EXPECT_NE(body_id, 0u);
}

TEST(NativeThread, DetachedThreadRunsOnAndMovesKeepOwnership) {
    // Shared: the detached thread may still be inside `set_value` when the wait returns.
    auto ran = std::make_shared<std::promise<void>>();
    std::future<void> done = ran->get_future();
    PlatformResult<NativeThread> thread =
        start_native_thread([ran] { ran->set_value(); }, 0, std::string());
    ASSERT_TRUE(thread);
    NativeThread moved = std::move(thread).value();
    EXPECT_TRUE(moved.joinable());
    moved.detach();
    EXPECT_FALSE(moved.joinable());
    done.wait();
}

}  // namespace
}  // namespace caserun
