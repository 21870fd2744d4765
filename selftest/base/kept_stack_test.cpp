// Threads on kept stacks start, run and refuse sizes as every native thread does.

#include "base/kept_stack.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>

namespace caserun {
namespace {

// The same rows as for `start_native_thread`: a kept stack changes where a thread's stack
// comes from, never which sizes give a thread.
TEST(KeptStack, EveryStackSizeRunsOrIsRefusedAsWouldBlock) {
    struct Row {
        std::size_t stack_size;
        bool runs;
    };
    const Row rows[] = {
        {0, true},
        {1, true},
        {4095, true},
        {2 * 1024 * 1024 + 1, true},
        {64 * 1024 * 1024, true},
        {largest_thread_stack + 1, false},
        {std::size_t{1} << 63, false},
        {SIZE_MAX - 4094, false},
        {SIZE_MAX, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stack_size);
        for (int round = 0; round < 2; ++round) {
            std::atomic<bool> ran{false};
            PlatformResult<NativeThread> thread = start_native_thread_on_kept_stack(
                [&ran] { ran.store(true); }, row.stack_size, "kept");
            if (row.runs) {
                ASSERT_TRUE(thread) << thread.error().debug_text();
                thread->join();
                EXPECT_TRUE(ran.load());
            } else {
                ASSERT_FALSE(thread);
                EXPECT_EQ(thread.error().kind(), ErrorKind::WouldBlock)
                    << thread.error().debug_text();
            }
        }
    }
}

}  // namespace
}  // namespace caserun
