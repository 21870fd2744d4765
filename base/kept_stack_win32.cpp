// Windows keeps the stacks of ended threads itself: a kept stack is an ordinary start.

#include "base/kept_stack.h"

#include <utility>

namespace caserun {

PlatformResult<NativeThread> start_native_thread_on_kept_stack(std::function<void()> body,
                                                               std::size_t stack_size,
                                                               const std::string& name) {
    return start_native_thread(std::move(body), stack_size, name);
}

}  // namespace caserun
