#pragma once
// A started tool: its process and the suite's ends of its three standard-stream pipes.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/platform_error.h"
#include "launcher/launch_description.h"
#include "launcher/launch_seams.h"

namespace caserun {

/// The suite's end of one of a tool's pipes; closed when destroyed.
class PipeEnd {
  public:
    /// An end that is already closed.
    PipeEnd() = default;
    /// Takes ownership of a native descriptor or `HANDLE`.
    explicit PipeEnd(std::intptr_t native) : native_(native) {}
    PipeEnd(PipeEnd&& other) noexcept : native_(other.native_) { other.native_ = closed; }
    PipeEnd& operator=(PipeEnd&& other) noexcept;
    ~PipeEnd() { close(); }

    bool is_open() const { return native_ != closed; }
    /// The native descriptor or `HANDLE`, still owned by this end.
    std::intptr_t native() const { return native_; }
    /// Closes the end now; closing a closed end does nothing.
    void close();

  private:
    /// Closes a native descriptor or `HANDLE`; each platform defines it.
    static void close_native(std::intptr_t native);

    static constexpr std::intptr_t closed = -1;
    std::intptr_t native_ = closed;
};

/// A started tool process, waited for by its owner.
class ChildProcess {
  public:
    /// Takes ownership of a process id or a process `HANDLE`; `own_group` says that the tool
    /// leads a process group of its own (POSIX), which `end` then ends as a whole.
    explicit ChildProcess(std::intptr_t native, bool own_group = false)
        : native_(native), own_group_(own_group) {}
    ChildProcess(ChildProcess&& other) noexcept
        : native_(other.native_), own_group_(other.own_group_), signal_(other.signal_) {
        other.native_ = gone;
    }
    ChildProcess& operator=(ChildProcess&&) = delete;
    /// Releases the process handle (Windows); never waits.
    ~ChildProcess();

    /// The process id or process `HANDLE`, still owned by this object.
    std::intptr_t native() const { return native_; }

    /// Waits without limit for the tool to exit and returns its exit status: the exit code,
    /// and on POSIX 128 + N for a tool ended by signal N.
    PlatformResult<std::uint32_t> wait();
    /// POSIX: the signal that ended the tool, once `wait` saw it end so; else 0.
    int ended_by_signal() const { return signal_; }
    /// Ends the tool at once (POSIX: SIGKILL, to its whole group when it has one of its own;
    /// Windows: `TerminateProcess`) without waiting. May be called from another thread, but
    /// only while the tool has not been waited for.
    void end() const;
    /// Ends the tool at once and waits for it: for a run that cannot go on.
    void terminate_and_reap();

  private:
    static constexpr std::intptr_t gone = -1;
    std::intptr_t native_;
    bool own_group_;
    int signal_ = 0;
};

/// What `start_tool` hands back: the process and the suite's ends of its pipes.
struct StartedTool {
    ChildProcess process;
    PipeEnd input;
    PipeEnd output;
    PipeEnd error;
};

/// Checks the description, resolves the program, makes the three pipes and starts the tool
/// under `hold_creation_lock`. When it fails nothing is left behind. With `own_process_group`
/// a POSIX tool leads a process group of its own, so that it can be ended with everything it
/// started (it then no longer gets the terminal's interrupt); Windows ignores it.
PlatformResult<StartedTool> start_tool(const LaunchDescription& description,
                                       bool own_process_group);

/// The tool's ends of its three pipes as native values, in the order standard input, output,
/// error.
using ToolEnds = std::array<std::intptr_t, 3>;

/// Starts the process over `seams` once its pipes exist; returns its native identity.
using ProcessStart =
    std::function<PlatformResult<std::intptr_t>(const LaunchSeams& seams, const ToolEnds& ends)>;

/// The part of `start_tool` both platforms share, after the description is checked: under
/// `hold_creation_lock`, makes the three pipes through `launch_seams()`, has `start_process` start
/// the tool with its ends and closes those ends in the suite. When a pipe or the start fails, every
/// end made so far is closed.
/// `own_process_group` is handed to the `ChildProcess`.
PlatformResult<StartedTool> start_with_pipes(const ProcessStart& start_process,
                                             bool own_process_group);

}  // namespace caserun
