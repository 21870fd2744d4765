#pragma once
// How many cases may run at the same time.

#include <cstddef>

#include "runner/run_config.h"
// The last fallback, `available_processors`.
#include "runner/this_process.h"

namespace caserun {

/// `test_threads` if set; else `CASERUN_TEST_THREADS` (read only here, so only when a run asks;
/// a value that is not a number of at least 1 stops the runner); else the processors available.
std::size_t worker_count(const RunConfig& config);

}  // namespace caserun
