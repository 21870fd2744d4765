// The Windows side of named threads: the thread description and the identifier.

#include <gtest/gtest.h>

#include "base/native_thread.h"
#include "base/win32_headers.h"

namespace caserun {
namespace {

using GetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PWSTR*);

TEST(NativeThreadWin32, DescriptionAndIdentifier) {
    // The thread body writes these locals by reference, so they may be read only after `join`.
    std::wstring description;
    bool has_getter = false;
    bool described = false;
    std::uint64_t id = 0;
    DWORD system_id = 0;
    PlatformResult<NativeThread> thread = start_native_thread(
        [&] {
            id = current_thread_id();
            system_id = GetCurrentThreadId();
            // This gives no new reference to the module, so there is nothing to free.
            HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
            auto getter = reinterpret_cast<GetThreadDescriptionFunction>(
                reinterpret_cast<void*>(GetProcAddress(kernel, "GetThreadDescription")));
            has_getter = getter != nullptr;
            PWSTR text = nullptr;
            if (has_getter && SUCCEEDED(getter(GetCurrentThread(), &text))) {
                described = true;
                // The text is copied before `LocalFree`, because the system allocated the buffer
                // and the caller must release it.
                description = text;
                LocalFree(text);
            }
        },
        256 * 1024, "message_file_body_accepted");
    // Stops the test here on an error, since there would be no thread to join.
    ASSERT_TRUE(thread);
    thread->join();
    EXPECT_EQ(id, system_id);
    // Systems without thread descriptions have no getter either.
    if (has_getter) {
        EXPECT_TRUE(described);
        // All 26 characters survive, whereas the POSIX test expects this name cut to 15 bytes.
        EXPECT_EQ(description, L"message_file_body_accepted");
    }
}

}  // namespace
}  // namespace caserun
