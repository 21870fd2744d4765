#pragma once
// Everything a run starts, the processes its tools start in turn included, ends before the
// suite does: the suite keeps them within reach from the first tool's start and ends what is
// left at each end it sees. When it is killed outright, what the platform offers ends them
// after it (POSIX: a keeper process outside the suite's process group ends each running tool
// with what descends from it; Windows: a job that ends every process in it when the suite's
// handle to it closes). Nothing is ever signalled that does not descend from a tool the suite
// started.

#include <cstdint>

#include "base/platform_error.h"

namespace caserun {

/// At start-up, before any thread or file of the run exists. Windows: the suite joins a job
/// that kills on close, so every tool it starts is in it too. POSIX: no more than a note; what
/// keeps the tree comes with the first tool (a program that never calls this, a test of the
/// launcher, gets none of it). Where the platform refuses a step, the suite runs on without
/// it.
void keep_process_tree();

/// For the benchmarks, before the first tool starts: the suite makes no keeper, so that what
/// the keeper costs can be measured against the same build without it. Windows does nothing.
void make_no_keeper();

/// POSIX: whether tools lead process groups of their own. They do not when the suite runs in
/// its terminal's foreground: there they share the suite's group, so that they may use the
/// terminal as a command started from the shell may. The first call readies what keeps the
/// tree (the child subreaper unless the suite already has children, the reaper of what it
/// adopts, the keeper). Windows: true, and nothing else.
bool tools_lead_own_groups();

/// Held from before a tool's start until it is known: meanwhile no process the suite adopted
/// is reaped (it might be the new tool). POSIX only; Windows does nothing.
class ToolStart {
  public:
    ToolStart();
    ~ToolStart();
    ToolStart(const ToolStart&) = delete;
    ToolStart& operator=(const ToolStart&) = delete;

    /// The tool has started: until it is reaped, the suite's ends and the keeper end it with
    /// what descends from it.
    void started(std::intptr_t process_id, bool own_group);
};

/// POSIX: the tool has ended and is about to be reaped; the keeper lets it go.
void forget_tool(std::intptr_t process_id);

/// POSIX: reaps the tool, which has ended, and returns its wait status.
PlatformResult<int> reap_tool(std::intptr_t process_id);

/// POSIX: ends a tool not yet reaped with what descends from it; false when the system has no
/// process descriptors (then only the tool, or its group, can be ended).
bool end_tool_and_descendants(std::intptr_t process_id);

/// At every end the suite sees, last before the process ends: ends every process the suite
/// still has (POSIX: its tools with what descends from them, then what it adopted, until no
/// living one is left; never a child it had before its first tool; Windows: nothing, the job
/// does it) and lets the keeper go, and waits until it has gone. Safe to call more than once,
/// from any thread: a later call returns once the first is done.
void end_process_tree();

}  // namespace caserun
