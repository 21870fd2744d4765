#pragma once
// The system steps of a tool run that tests replace to make them fail (pipe creation, process
// start and thread start), and the lock under which a tool start makes its pipes.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "base/native_thread.h"
#include "base/platform_error.h"

namespace caserun {

/// Which standard stream of the tool a pipe carries.
enum class StandardStream { input, output, error };

/// The two ends of one new pipe as native values (a descriptor or a `HANDLE`): the suite's end
/// and the tool's end (the read end for `input`, the write end for the outputs).
struct NativePipe {
    std::intptr_t suite_end;
    std::intptr_t tool_end;
};

/// Everything one platform process start needs; each platform defines it in its
/// `launch_seams_<platform>.h`.
struct SpawnRequest;

/// One function per step; every member is always set.
struct LaunchSeams {
    /// Makes the pipe for one stream.
    PlatformResult<NativePipe> (*create_pipe)(StandardStream stream);
    /// Starts the process; returns its native identity (a process id or a process `HANDLE`).
    PlatformResult<std::intptr_t> (*start_process)(const SpawnRequest& request);
    /// Starts one reader or writer thread.
    PlatformResult<NativeThread> (*start_thread)(std::function<void()> body, std::size_t stack_size,
                                                 const std::string& name);
};

/// The platform's own steps.
LaunchSeams platform_launch_seams();

/// The steps in use. Tests replace members while no tool runs and put the old ones back.
LaunchSeams& launch_seams();

/// What a tool start holds from the creation of its first pipe until the tool's pipe ends are
/// closed in the suite. On Windows the one process-wide creation lock, so that no other start
/// can hand those inheritable ends to its own child. On POSIX nothing: every descriptor of the
/// suite is close-on-exec and the child closes all but its three, so starts may overlap.
std::unique_lock<std::mutex> hold_creation_lock();

}  // namespace caserun
