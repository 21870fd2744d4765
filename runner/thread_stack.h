#pragma once
// The stack size of the threads that run cases and of the threads cases start.

#include <cstddef>

namespace caserun {

/// 2 MiB, unless `CASERUN_MIN_STACK` holds a decimal number of bytes; read once per process.
std::size_t case_thread_stack_size();

}  // namespace caserun
