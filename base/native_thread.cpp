// What a thread's owner does on both platforms: moving, destroying and asking about it.

#include "base/native_thread.h"

#include <utility>

namespace caserun {

NativeThread::NativeThread(OwnedHandle handle) : handle_(std::move(handle)) {}
NativeThread::NativeThread(NativeThread&&) noexcept = default;

NativeThread& NativeThread::operator=(NativeThread&& other) noexcept {
    if (this != &other) {
        if (joinable())
            detach();
        handle_ = std::move(other.handle_);
    }
    return *this;
}

// Destroying a thread that nobody joined lets it run on rather than ending the process.
NativeThread::~NativeThread() {
    if (joinable())
        detach();
}

bool NativeThread::joinable() const {
    return handle_ != nullptr;
}

}  // namespace caserun
