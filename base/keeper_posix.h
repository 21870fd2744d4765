#pragma once
// The keeper: a small child process the suite makes when it starts its first tool, into a
// session of its own (a kill of the suite's process group does not reach it). The suite tells
// it over a socket of each tool it starts (with the tool's process descriptor) and of each it
// is about to reap; when the socket ends without a goodbye, the suite was killed outright, and
// the keeper ends every tool still running with what descends from it. At every end the suite
// sees, it lets the keeper go and reaps it before it ends itself.

#include <sys/types.h>

#include <cstdint>

namespace caserun::posix {

/// One message on the keeper's socket.
struct KeeperRecord {
    enum Kind : std::int32_t { tool_started = 1, tool_ending = 2, goodbye = 3 };
    std::int64_t id = 0;
    std::int32_t kind = 0;
    // For `tool_started`: whether the tool leads a process group of its own.
    std::int32_t leads_group = 0;
};

/// Starts the keeper, a child of the suite's, and sets `channel` to the suite's end of its
/// socket and `keeper` to its process id; false when the system refuses.
bool start_keeper(int& channel, pid_t& keeper);

/// Sends `record` (with `handle`, a process descriptor, when it is not -1); a keeper that is
/// gone only makes the send fail.
void send_to_keeper(int channel, const KeeperRecord& record, int handle);

/// Says goodbye and hangs up, which wakes the keeper at once, and, unless `keeper` is 0, reaps
/// it. `channel` stays open, so that its number names no other file, but takes no more records.
void let_keeper_go(int channel, pid_t keeper);

}  // namespace caserun::posix
