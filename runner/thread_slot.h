#pragma once
// Per-thread shared values without a thread-exit destructor. On the Windows toolchain a
// `thread_local` object with a destructor is torn down after its storage is released, which
// corrupts the heap once many threads end; a slot is a plain pointer and is emptied by its
// thread before the thread ends.

#include <memory>
#include <utility>

namespace caserun {

/// Puts `value` into `slot` (null empties it) and returns what the slot held.
template <class T>
std::shared_ptr<T> exchange_thread_slot(std::shared_ptr<T>*& slot, std::shared_ptr<T> value) {
    std::shared_ptr<T> previous;
    if (slot != nullptr) {
        previous = std::move(*slot);
        delete slot;
        slot = nullptr;
    }
    if (value)
        slot = new std::shared_ptr<T>(std::move(value));
    return previous;
}

/// What `slot` holds, or null.
template <class T>
std::shared_ptr<T> read_thread_slot(std::shared_ptr<T>* slot) {
    return slot != nullptr ? *slot : nullptr;
}

}  // namespace caserun
