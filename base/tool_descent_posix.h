#pragma once
// Finding and ending what descends from the tools, identified so that a process number the
// system has given to another process since can never be hit: every process is signalled
// through a process descriptor (Linux's pidfd), opened and then checked against what /proc
// says of it, and it counts as a tool's only while the process it descends from (its parent,
// or the leader of the tool's group) is still there, so that the number cannot have been
// reused meanwhile. Nothing here allocates or takes a lock: the keeper, forked from the suite
// while other threads may hold the allocator's locks, uses it too.

#include <sys/types.h>

#include <cstddef>

namespace caserun::posix {

/// A process held by its descriptor.
struct HeldProcess {
    pid_t id = 0;
    int handle = -1;
    // For a tool: whether it leads a process group of its own, whose members are its too.
    bool leads_group = false;
};

/// Calls `visit(id, context)` with the number of every process /proc lists.
void each_process_id(void (*visit)(pid_t id, void* context), void* context);

/// The same with any callable.
template <class Visit>
void each_process_id(Visit&& visit) {
    each_process_id([](pid_t id, void* context) { (*static_cast<Visit*>(context))(id); }, &visit);
}

/// The descriptor of process `id`, or -1 (no such process, or a system without them).
int open_process_handle(pid_t id);

/// Whether the process `handle` names has not been reaped yet: while it has not, its number
/// (and, for a group leader, its group's) names nobody else.
bool still_there(int handle);

/// The parent and the process group of `id`, as /proc shows them; false when unreadable.
bool parent_and_group(pid_t id, pid_t& parent, pid_t& group);

/// Ends the processes held in `held[0, tools)` (tools, each held since before it could be
/// reaped) and everything that descends from them: their children and further descendants, and
/// the members of the group of a tool that leads one. Each found process is stopped as soon as
/// it is held, so that none can start more while the rest are looked for; then all are killed.
/// `held` has room for `capacity` processes; the descriptors opened here are closed again, the
/// tools' are not.
void end_tools_and_descendants(HeldProcess* held, std::size_t tools, std::size_t capacity);

}  // namespace caserun::posix
