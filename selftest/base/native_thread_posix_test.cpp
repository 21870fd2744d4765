// The POSIX side of named threads: the kernel name's 15-byte limit and the stack size.

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/native_thread.h"

namespace caserun {
namespace {

struct SeenByThread {
    std::string name;
    std::size_t stack_size = 0;
    std::uint64_t id = 0;
    std::uint64_t kernel_id = 0;
};

SeenByThread run_and_look(const std::string& name, std::size_t stack_size) {
    SeenByThread seen;
    PlatformResult<NativeThread> thread = start_native_thread(
        [&seen] {
            char buffer[64] = {};
            pthread_getname_np(pthread_self(), buffer, sizeof buffer);
            seen.name = buffer;
            pthread_attr_t attributes;
            if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
                pthread_attr_getstacksize(&attributes, &seen.stack_size);
                pthread_attr_destroy(&attributes);
            }
            seen.id = current_thread_id();
            seen.kernel_id = static_cast<std::uint64_t>(syscall(SYS_gettid));
        },
        stack_size, name);
    EXPECT_TRUE(thread);
    if (thread)
        thread->join();
    return seen;
}

TEST(NativeThreadPosix, NamesAreCutToFifteenBytesAtACharacterBoundary) {
    const struct {
        std::string given;
        std::string kernel;
    } rows[] = {
        {"stdin_body", "stdin_body"},
        {"fifteen_bytes_x", "fifteen_bytes_x"},
        {"message_file_body_accepted", "message_file_bo"},
        // "é" takes bytes 15 and 16, so it does not fit.
        {"fourteen_bytes\xC3\xA9_more", "fourteen_bytes"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(run_and_look(row.given, 0).name, row.kernel);
}

TEST(NativeThreadPosix, StackSizeIsAtLeastTheOneAskedFor) {
    EXPECT_GE(run_and_look("stack", 2 * 1024 * 1024).stack_size, 2u * 1024 * 1024);
    // Below the platform's minimum, the minimum is used rather than refusing the thread.
    EXPECT_GE(run_and_look("tiny", 1).stack_size, static_cast<std::size_t>(PTHREAD_STACK_MIN));
}

TEST(NativeThreadPosix, IdentifierIsTheKernelThreadId) {
    const SeenByThread seen = run_and_look("id", 0);
    EXPECT_EQ(seen.id, seen.kernel_id);
}

}  // namespace
}  // namespace caserun
