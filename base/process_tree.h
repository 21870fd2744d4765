#pragma once
// Everything a run starts, the processes its tools start in turn included, ends before the
// suite does: the suite keeps them within reach from its start and ends what is left at each
// end it sees. When it is killed outright, what the platform offers ends them after it (POSIX:
// a keeper process outside the suite's process group ends each running tool's group; Windows:
// a job that ends every process in it when the suite's handle to it closes).

#include <cstdint>

namespace caserun {

/// At start-up, before any thread or file of the run exists. POSIX: the suite adopts the
/// processes its tools leave orphaned (Linux's child subreaper) and starts its keeper;
/// Windows: the suite joins a job that kills on close, so every tool it starts is in it too.
/// Where the platform refuses a step, the suite runs on without it.
void keep_process_tree();

/// A tool started as the leader of a process group of its own (POSIX; Windows does nothing):
/// until `forget_tool_group`, a suite killed outright has the keeper end that group.
void track_tool_group(std::intptr_t process_id);
void forget_tool_group(std::intptr_t process_id);

/// At every end the suite sees, last before the process ends: ends every process the suite
/// still has (POSIX: its children, the adopted ones included, until no living one is left;
/// Windows: nothing, the job does it) and lets the keeper go. Safe to call more than once.
void end_process_tree();

}  // namespace caserun
