// Threads on Windows: `CreateThread` with a reserved stack size, and a thread description
// where the system offers one.

#include <cstdint>
#include <utility>

#include "base/native_thread.h"
#include "base/utf16.h"
#include "base/win32_headers.h"

namespace caserun {

struct NativeThread::Handle {
    HANDLE thread;
};

namespace {

struct StartBlock {
    std::function<void()> body;
    std::string name;
};

using SetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PCWSTR);

// Older systems lack `SetThreadDescription`, so it is looked up instead of linked.
SetThreadDescriptionFunction thread_description_setter() {
    static const SetThreadDescriptionFunction setter = [] {
        HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        FARPROC found =
            kernel != nullptr ? GetProcAddress(kernel, "SetThreadDescription") : nullptr;
        return reinterpret_cast<SetThreadDescriptionFunction>(reinterpret_cast<void*>(found));
    }();
    return setter;
}

DWORD WINAPI thread_main(LPVOID argument) {
    std::unique_ptr<StartBlock> block(static_cast<StartBlock*>(argument));
    if (!block->name.empty()) {
        if (SetThreadDescriptionFunction setter = thread_description_setter()) {
            setter(GetCurrentThread(), utf8_to_wide(block->name).c_str());
        }
    }
    std::function<void()> body = std::move(block->body);
    block.reset();
    body();
    return 0;
}

// The codes with which Windows refuses a thread because too many exist or their stacks no
// longer fit: the counterpart of EAGAIN.
bool means_too_many_threads(DWORD code) {
    return code == ERROR_MAX_THRDS_REACHED || code == ERROR_NOT_ENOUGH_MEMORY ||
           code == ERROR_OUTOFMEMORY || code == ERROR_COMMITMENT_LIMIT;
}

}  // namespace

void NativeThread::HandleDeleter::operator()(Handle* handle) const noexcept {
    delete handle;
}

void NativeThread::join() {
    if (!handle_)
        return;
    WaitForSingleObject(handle_->thread, INFINITE);
    CloseHandle(handle_->thread);
    handle_.reset();
}

void NativeThread::detach() {
    if (!handle_)
        return;
    CloseHandle(handle_->thread);
    handle_.reset();
}

PlatformResult<NativeThread> start_native_thread(std::function<void()> body, std::size_t stack_size,
                                                 const std::string& name) {
    if (stack_size > largest_thread_stack) {
        return err(PlatformError::fixed(ErrorKind::WouldBlock, "thread stack size too large"));
    }
    auto block = std::make_unique<StartBlock>(StartBlock{std::move(body), name});
    const DWORD flags = stack_size != 0 ? STACK_SIZE_PARAM_IS_A_RESERVATION : 0;
    HANDLE thread = CreateThread(nullptr, stack_size, &thread_main, block.get(), flags, nullptr);
    if (thread == nullptr) {
        const DWORD code = GetLastError();
        PlatformError error = PlatformError::from_os_code(static_cast<std::int32_t>(code));
        // The stack size is the only parameter that can be out of range.
        if (means_too_many_threads(code) || (code == ERROR_INVALID_PARAMETER && stack_size != 0)) {
            return err(PlatformError::fixed(ErrorKind::WouldBlock, error.display_text()));
        }
        return err(std::move(error));
    }
    block.release();
    return NativeThread(NativeThread::OwnedHandle(new NativeThread::Handle{thread}));
}

std::uint64_t current_thread_id() {
    return GetCurrentThreadId();
}

}  // namespace caserun
