// Threads on POSIX: pthreads with an explicit stack size and a kernel-visible name.

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>

#include "base/native_thread.h"
#include "base/native_thread_posix.h"

namespace caserun {
namespace {

struct StartBlock {
    std::function<void()> body;
    std::string name;
};

// Linux keeps at most 15 bytes of a thread name; cut at a character boundary so the kernel
// never shows half a UTF-8 sequence.
std::string kernel_thread_name(const std::string& name) {
    constexpr std::size_t limit = 15;
    if (name.size() <= limit)
        return name;
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.substr(0, cut);
}

// A stack size the system cannot give is refused like a thread too many, on every platform.
PlatformError stack_refused(int code) {
    return PlatformError::fixed(ErrorKind::WouldBlock,
                                PlatformError::from_os_code(code).display_text());
}

void* thread_main(void* argument) {
    std::unique_ptr<StartBlock> block(static_cast<StartBlock*>(argument));
    if (!block->name.empty()) {
        ::pthread_setname_np(::pthread_self(), kernel_thread_name(block->name).c_str());
    }
    std::function<void()> body = std::move(block->body);
    block.reset();
    body();
    return nullptr;
}

}  // namespace

namespace posix {

std::size_t usable_stack_size(std::size_t requested) {
    // PTHREAD_STACK_MIN is a run-time value (`sysconf`) on newer C libraries.
    const auto minimum = static_cast<std::size_t>(PTHREAD_STACK_MIN);
    std::size_t size = requested < minimum ? minimum : requested;
    const long page = ::sysconf(_SC_PAGESIZE);
    if (page > 0) {
        const auto page_size = static_cast<std::size_t>(page);
        const std::size_t pages = size / page_size + (size % page_size != 0 ? 1 : 0);
        const std::size_t most_pages = SIZE_MAX / page_size;
        size = (pages < most_pages ? pages : most_pages) * page_size;
    }
    return size;
}

}  // namespace posix

Result<NativeThread, int> NativeThreadStarts::start(std::function<void()>& body,
                                                    const std::string& name,
                                                    const pthread_attr_t& attributes,
                                                    std::function<void()> after_join) {
    auto block = std::make_unique<StartBlock>(StartBlock{std::move(body), name});
    pthread_t thread;
    if (const int code = ::pthread_create(&thread, &attributes, &thread_main, block.get());
        code != 0) {
        body = std::move(block->body);
        return err(code);
    }
    block.release();
    return NativeThread(
        NativeThread::OwnedHandle(new NativeThread::Handle{thread, std::move(after_join)}));
}

void NativeThread::HandleDeleter::operator()(Handle* handle) const noexcept {
    delete handle;
}

void NativeThread::join() {
    if (!handle_)
        return;
    ::pthread_join(handle_->thread, nullptr);
    std::function<void()> after_join = std::move(handle_->after_join);
    handle_.reset();
    if (after_join)
        after_join();
}

void NativeThread::detach() {
    if (!handle_)
        return;
    ::pthread_detach(handle_->thread);
    handle_.reset();
}

PlatformResult<NativeThread> start_native_thread(std::function<void()> body, std::size_t stack_size,
                                                 const std::string& name) {
    if (stack_size > largest_thread_stack) {
        return err(PlatformError::fixed(ErrorKind::WouldBlock, "thread stack size too large"));
    }
    pthread_attr_t attributes;
    if (const int code = ::pthread_attr_init(&attributes); code != 0) {
        return err(PlatformError::from_os_code(code));
    }
    if (stack_size != 0) {
        if (const int code =
                ::pthread_attr_setstacksize(&attributes, posix::usable_stack_size(stack_size));
            code != 0) {
            ::pthread_attr_destroy(&attributes);
            return err(stack_refused(code));
        }
    }
    Result<NativeThread, int> started = NativeThreadStarts::start(body, name, attributes, {});
    ::pthread_attr_destroy(&attributes);
    if (started)
        return std::move(started).value();
    // EAGAIN is how pthreads says that the process or the system has too many threads (or no
    // room for the stack); the common error table already calls it `WouldBlock`.
    const int code = started.error();
    if (code == EINVAL && stack_size != 0)
        return err(stack_refused(code));
    return err(PlatformError::from_os_code(code));
}

std::uint64_t current_thread_id() {
    return static_cast<std::uint64_t>(::syscall(SYS_gettid));
}

}  // namespace caserun
