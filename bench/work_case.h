#pragma once
// The body of the 1000 working cases: one captured run of the work child, which keeps a
// processor busy for 20 ms, or for BENCH_WORK_MS milliseconds (0: a trivial tool, which exits
// at once).

#include <chrono>
#include <cstdlib>

#include "launcher/launcher.h"

namespace bench {

/// When the calling thread last asked for a run; read by the lock probe.
inline thread_local std::chrono::steady_clock::time_point run_requested;

/// True when the work child ran and exited with status 0.
inline bool run_work_child() {
    caserun::LaunchDescription child;
    child.program = BENCH_WORK_CHILD;
    const char* milliseconds = std::getenv("BENCH_WORK_MS");
    caserun::add_arg(child,
                     milliseconds != nullptr && milliseconds[0] != '\0' ? milliseconds : "20");
    run_requested = std::chrono::steady_clock::now();
    const caserun::PlatformResult<caserun::CapturedRun> run = caserun::run_captured(child);
    return run && run.value().status == 0;
}

}  // namespace bench
