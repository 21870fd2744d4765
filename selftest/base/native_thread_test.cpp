// Named threads with a stack size: start, join, detach and the calling thread's identifier.

#include "base/native_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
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

// Every stack size either gives a thread that runs, or is refused as `WouldBlock` (which sends
// a case to the would-block path): never another error, whatever the value and on both builds.
// Sizes above `largest_thread_stack` are refused before the system sees them; the last ones
// used to wrap to 0 when rounded up to whole pages.
TEST(NativeThread, EveryStackSizeRunsOrIsRefusedAsWouldBlock) {
    struct Row {
        std::size_t stack_size;
        bool runs;
    };
    const Row rows[] = {
        {1, true},
        {4095, true},
        {2 * 1024 * 1024 + 1, true},
        {largest_thread_stack + 1, false},
        {std::size_t{1} << 48, false},
        {std::size_t{1} << 63, false},
        {SIZE_MAX - 65536, false},
        {SIZE_MAX - 4094, false},
        {SIZE_MAX - 1, false},
        {SIZE_MAX, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stack_size);
        std::atomic<bool> ran{false};
        PlatformResult<NativeThread> thread =
            start_native_thread([&ran] { ran.store(true); }, row.stack_size, "sized");
        if (row.runs) {
            ASSERT_TRUE(thread) << thread.error().debug_text();
            thread->join();
            EXPECT_TRUE(ran.load());
        } else {
            ASSERT_FALSE(thread);
            EXPECT_EQ(thread.error().kind(), ErrorKind::WouldBlock) << thread.error().debug_text();
        }
    }
}

}  // namespace
}  // namespace caserun
