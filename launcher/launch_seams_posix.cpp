#include "launcher/launch_seams_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include "base/fd_posix.h"

namespace caserun {

namespace {

constexpr int output_pipe_size = 1 << 20;

PlatformResult<NativePipe> create_pipe(StandardStream stream) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return err(PlatformError::last_os_error());
    // The tool's end is later put on 0, 1 or 2; it must not already sit on one of them, or
    // the move would be a no-op that leaves it close-on-exec. `pipe2` made both close-on-exec.
    for (int& end : ends) {
        if (end >= 3)
            continue;
        PlatformResult<int> moved = posix::cloexec_descriptor_at_least(end, 3);
        if (!moved) {
            posix::close_descriptor(ends[0]);
            posix::close_descriptor(ends[1]);
            return err(std::move(moved).error());
        }
        end = moved.value();
    }
    const NativePipe pipe = stream == StandardStream::input ? NativePipe{ends[1], ends[0]}
                                                            : NativePipe{ends[0], ends[1]};
    // The suite drains and feeds its ends from a poll loop (a large output from a reader
    // thread's own), so they never block; the tool's end stays blocking, as a tool expects of
    // its standard streams.
    const int suite_end = static_cast<int>(pipe.suite_end);
    if (posix::retry_on_eintr([&] { return ::fcntl(suite_end, F_SETFL, O_NONBLOCK); }) == -1) {
        PlatformError failed = PlatformError::last_os_error();
        posix::close_descriptor(ends[0]);
        posix::close_descriptor(ends[1]);
        return err(std::move(failed));
    }
    // A larger pipe takes a fast tool's output in fewer reads; where the system refuses (a
    // user's pipe memory is limited), the default size does as well.
    if (stream != StandardStream::input)
        (void)::fcntl(suite_end, F_SETPIPE_SZ, output_pipe_size);
    return pipe;
}

// The runner ignores SIGPIPE and a case thread may block signals; the tool starts with every
// signal at its default and none blocked, and with no descriptor but its three pipe ends.
PlatformResult<std::intptr_t> start_process(const SpawnRequest& request) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (const int failed = posix_spawn_file_actions_init(&actions); failed != 0) {
        return err(PlatformError::from_os_code(failed));
    }
    if (const int failed = posix_spawnattr_init(&attributes); failed != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return err(PlatformError::from_os_code(failed));
    }
    sigset_t every_signal;
    sigset_t no_signal;
    sigfillset(&every_signal);
    sigemptyset(&no_signal);
    int failed = 0;
    for (int stream = 0; stream < 3 && failed == 0; ++stream) {
        failed = posix_spawn_file_actions_adddup2(&actions, request.tool_ends[stream], stream);
    }
    if (failed == 0)
        failed = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (failed == 0)
        failed = posix_spawnattr_setsigdefault(&attributes, &every_signal);
    if (failed == 0)
        failed = posix_spawnattr_setsigmask(&attributes, &no_signal);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    // A group of its own lets a time limit end the tool with everything it started; only
    // then, since such a tool no longer gets the terminal's ctrl-c.
    if (failed == 0 && request.own_process_group) {
        flags |= POSIX_SPAWN_SETPGROUP;
        failed = posix_spawnattr_setpgroup(&attributes, 0);
    }
    if (failed == 0)
        failed = posix_spawnattr_setflags(&attributes, flags);
    pid_t child = 0;
    // glibc reports a failed exec (missing file, no permission, not an executable) here, as
    // the return value, after the child has already gone.
    if (failed == 0) {
        failed =
            posix_spawn(&child, request.path, &actions, &attributes, request.argv, request.envp);
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        return err(PlatformError::from_os_code(failed));
    return static_cast<std::intptr_t>(child);
}

}  // namespace

std::unique_lock<std::mutex> hold_creation_lock() {
    return {};
}

LaunchSeams platform_launch_seams() {
    return {&create_pipe, &start_process, &start_native_thread};
}

}  // namespace caserun
