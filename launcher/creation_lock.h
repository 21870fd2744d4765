#pragma once
// The one lock that serializes every process start of the suite.

#include <mutex>

namespace caserun {

/// Held from the creation of a tool's first pipe until the tool's pipe ends are closed in the
/// suite, so that no other start can hand those ends to its own child.
std::mutex& process_creation_lock();

}  // namespace caserun
