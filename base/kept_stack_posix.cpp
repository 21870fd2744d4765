// Kept thread stacks on POSIX: mapped once with a guard page, handed to `pthread_create` as
// the caller's own stack (which the C library neither caches nor trims), and shelved when the
// thread is joined.

#include "base/kept_stack.h"

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "base/native_thread_posix.h"

namespace caserun {
namespace {

// Larger stacks would hold too many touched pages on the shelf between threads; the C
// library's own cache keeps at most 40 MiB of stacks.
constexpr std::size_t largest_kept_stack = std::size_t{16} * 1024 * 1024;
// More than the threads a run keeps going at once; a stack given back to a full shelf is
// unmapped.
constexpr std::size_t shelf_room = 64;

struct KeptStack {
    void* mapping;
    std::size_t mapped;
    // The part above the guard page that the thread runs on.
    void* usable;
    std::size_t usable_size;
};

struct Shelf {
    std::mutex mutex;
    std::vector<KeptStack> stacks;
};

// Never destroyed: a joined thread may give its stack back while the process ends.
Shelf& shelf() {
    static Shelf* const instance = new Shelf;
    return *instance;
}

std::optional<KeptStack> map_stack(std::size_t usable_size) {
    const long page = ::sysconf(_SC_PAGESIZE);
    if (page <= 0)
        return std::nullopt;
    const auto guard = static_cast<std::size_t>(page);
    const std::size_t mapped = usable_size + guard;
    void* mapping = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED)
        return std::nullopt;
    // Stacks grow down: the guard page below the stack stops a runaway thread as the C
    // library's own guard does.
    if (::mprotect(mapping, guard, PROT_NONE) != 0) {
        ::munmap(mapping, mapped);
        return std::nullopt;
    }
    return KeptStack{mapping, mapped, static_cast<char*>(mapping) + guard, usable_size};
}

std::optional<KeptStack> take_stack(std::size_t usable_size) {
    {
        Shelf& kept = shelf();
        const std::lock_guard<std::mutex> guard(kept.mutex);
        for (auto it = kept.stacks.begin(); it != kept.stacks.end(); ++it) {
            if (it->usable_size == usable_size) {
                const KeptStack found = *it;
                *it = kept.stacks.back();
                kept.stacks.pop_back();
                return found;
            }
        }
    }
    return map_stack(usable_size);
}

void give_back(const KeptStack& stack) {
    {
        Shelf& kept = shelf();
        const std::lock_guard<std::mutex> guard(kept.mutex);
        if (kept.stacks.size() < shelf_room) {
            kept.stacks.push_back(stack);
            return;
        }
    }
    ::munmap(stack.mapping, stack.mapped);
}

// The thread on `stack`, or nothing (the stack given back, `body` still the caller's).
std::optional<NativeThread> start_on(const KeptStack& stack, std::function<void()>& body,
                                     const std::string& name) {
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0)
        return std::nullopt;
    std::optional<NativeThread> thread;
    if (::pthread_attr_setstack(&attributes, stack.usable, stack.usable_size) == 0) {
        Result<NativeThread, int> started =
            NativeThreadStarts::start(body, name, attributes, [stack] { give_back(stack); });
        if (started)
            thread.emplace(std::move(started).value());
    }
    ::pthread_attr_destroy(&attributes);
    return thread;
}

}  // namespace

PlatformResult<NativeThread> start_native_thread_on_kept_stack(std::function<void()> body,
                                                               std::size_t stack_size,
                                                               const std::string& name) {
    if (stack_size != 0 && stack_size <= largest_kept_stack) {
        if (std::optional<KeptStack> stack = take_stack(posix::usable_stack_size(stack_size))) {
            if (std::optional<NativeThread> thread = start_on(*stack, body, name))
                return std::move(*thread);
            give_back(*stack);
        }
    }
    return start_native_thread(std::move(body), stack_size, name);
}

}  // namespace caserun
