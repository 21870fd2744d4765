#pragma once
// The body that the 200 working cases and their GoogleTest twins share: one captured run of
// the work child, which keeps a processor busy for 20 ms.

#include <chrono>

#include "launcher/launcher.h"

namespace bench {

/// When the calling thread last asked for a run; read by the lock probe.
inline thread_local std::chrono::steady_clock::time_point run_requested;

/// True when the work child ran and exited with status 0.
inline bool run_work_child() {
    caserun::LaunchDescription child;
    child.program = BENCH_WORK_CHILD;
    caserun::add_arg(child, "20");
    run_requested = std::chrono::steady_clock::now();
    const caserun::PlatformResult<caserun::CapturedRun> run = caserun::run_captured(child);
    return run && run.value().status == 0;
}

}  // namespace bench
