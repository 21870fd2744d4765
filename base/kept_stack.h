#pragma once
// Threads that their owner always joins, on stacks kept from one such thread for the next.

#include <cstddef>
#include <functional>
#include <string>

#include "base/native_thread.h"

namespace caserun {

/// Starts `body` as `start_native_thread` does, for a thread that will be joined. POSIX: the
/// thread runs on a stack mapped once (with a guard page below it) and kept when the thread is
/// joined, for the next thread of the same size, so that neither its start nor its end maps,
/// unmaps or trims a stack. The C library trims the stacks it keeps at every thread's end, and
/// each trim interrupts every processor that runs a thread of the process. A kept stack holds
/// the pages its threads touched; a thread that is detached instead keeps its stack for good.
/// Sizes of 0 and above a few MiB, and any start that cannot have a kept stack, go the way of
/// `start_native_thread`, with its errors. Windows: `start_native_thread`.
PlatformResult<NativeThread> start_native_thread_on_kept_stack(std::function<void()> body,
                                                               std::size_t stack_size,
                                                               const std::string& name);

}  // namespace caserun
