// Kept stacks on POSIX: a joined thread's stack serves the next thread, never two threads at
// once, never after a detach, and keeps a guard page below it.

#include <pthread.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>

#include "base/kept_stack.h"

namespace caserun {
namespace {

constexpr std::size_t case_stack = 2 * 1024 * 1024;

struct StackSeen {
    std::uintptr_t low = 0;
    std::size_t size = 0;
};

StackSeen own_stack() {
    StackSeen seen;
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        void* low = nullptr;
        pthread_attr_getstack(&attributes, &low, &seen.size);
        seen.low = reinterpret_cast<std::uintptr_t>(low);
        pthread_attr_destroy(&attributes);
    }
    return seen;
}

// A thread on a kept stack that reports its stack and then waits until `release` is set.
struct HeldThread {
    std::promise<StackSeen> seen;
    std::promise<void> release;
    NativeThread thread;

    StackSeen start() {
        std::future<StackSeen> stack = seen.get_future();
        auto released = std::make_shared<std::shared_future<void>>(release.get_future().share());
        PlatformResult<NativeThread> started = start_native_thread_on_kept_stack(
            [this, released] {
                seen.set_value(own_stack());
                released->wait();
            },
            case_stack, "held");
        EXPECT_TRUE(started);
        if (!started)
            return {};
        thread = std::move(started).value();
        return stack.get();
    }
};

StackSeen joined_thread_stack() {
    StackSeen seen;
    PlatformResult<NativeThread> thread =
        start_native_thread_on_kept_stack([&seen] { seen = own_stack(); }, case_stack, "joined");
    EXPECT_TRUE(thread);
    if (thread)
        thread->join();
    return seen;
}

TEST(KeptStackPosix, JoinedStackServesTheNextThreadAndNoTwoAtOnce) {
    const StackSeen first = joined_thread_stack();
    ASSERT_NE(first.low, 0u);
    EXPECT_GE(first.size, case_stack);
    EXPECT_EQ(joined_thread_stack().low, first.low);

    HeldThread running;
    const StackSeen held = running.start();
    HeldThread beside;
    const StackSeen other = beside.start();
    EXPECT_NE(other.low, held.low);
    // The stacks do not overlap either.
    EXPECT_TRUE(other.low + other.size <= held.low || held.low + held.size <= other.low);
    running.release.set_value();
    beside.release.set_value();
    running.thread.join();
    beside.thread.join();
}

TEST(KeptStackPosix, DetachedThreadsStackIsNeverHandedOut) {
    // Take every kept stack off the shelf first, so that the detached thread gets a fresh one
    // whatever ran before.
    HeldThread hold[70];
    for (HeldThread& held : hold)
        (void)held.start();
    HeldThread detached;
    const StackSeen gone = detached.start();
    detached.thread.detach();
    detached.release.set_value();
    for (HeldThread& held : hold) {
        held.release.set_value();
        held.thread.join();
    }
    for (int i = 0; i < 70; ++i)
        EXPECT_NE(joined_thread_stack().low, gone.low);
}

// The page below a kept stack is mapped without access, so that a thread running off its
// stack faults there instead of writing into whatever lies below.
TEST(KeptStackPosix, GuardPageBelowTheStack) {
    const StackSeen stack = joined_thread_stack();
    ASSERT_NE(stack.low, 0u);
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t below = stack.low - page;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    bool found = false;
    while (std::getline(maps, line)) {
        std::uintptr_t from = 0;
        std::uintptr_t to = 0;
        char permissions[5] = {};
        if (std::sscanf(line.c_str(), "%zx-%zx %4s", &from, &to, permissions) != 3)
            continue;
        if (from <= below && below < to) {
            found = true;
            EXPECT_EQ(std::string(permissions), "---p") << line;
        }
    }
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace caserun
