// What both platforms share of a started tool: the ownership of a pipe end, and the order in
// which a start makes the pipes, starts the process and hands back the suite's ends.

#include "launcher/process.h"

#include <mutex>
#include <utility>
#include <vector>

#include "base/process_tree.h"

namespace caserun {

PipeEnd& PipeEnd::operator=(PipeEnd&& other) noexcept {
    // Without this check a self-move would close the end and then lose it.
    if (this != &other) {
        close();
        native_ = other.native_;
        other.native_ = closed;
    }
    return *this;
}

void PipeEnd::close() {
    if (native_ == closed)
        return;
    close_native(native_);
    // Marking the end closed makes a second call do nothing, so a reused native value is not
    // closed by mistake.
    native_ = closed;
}

namespace {

void close_all(const std::vector<NativePipe>& pipes) {
    for (const NativePipe& pipe : pipes) {
        PipeEnd(pipe.suite_end).close();
        PipeEnd(pipe.tool_end).close();
    }
}

}  // namespace

PlatformResult<StartedTool> start_with_pipes(const ProcessStart& start_process,
                                             bool own_process_group) {
    const LaunchSeams& seams = launch_seams();
    // Held until the function returns, which covers the closing of the tool's ends below.
    const std::unique_lock<std::mutex> creating = hold_creation_lock();
    std::vector<NativePipe> pipes;
    for (StandardStream stream :
         {StandardStream::input, StandardStream::output, StandardStream::error}) {
        PlatformResult<NativePipe> pipe = seams.create_pipe(stream);
        if (!pipe) {
            // If the third pipe fails, this closes the four ends of the first two.
            close_all(pipes);
            return err(std::move(pipe).error());
        }
        pipes.push_back(pipe.value());
    }
    ToolStart tool_start;
    PlatformResult<std::intptr_t> child =
        start_process(seams, {pipes[0].tool_end, pipes[1].tool_end, pipes[2].tool_end});
    // Done whether or not the start succeeded. A write end left open in the suite would keep its
    // output pipes from ever reaching end of file after the tool exits.
    for (const NativePipe& pipe : pipes)
        PipeEnd(pipe.tool_end).close();
    if (!child) {
        // The tool's ends are closed by now, so `close_all` here would close them twice.
        for (const NativePipe& pipe : pipes)
            PipeEnd(pipe.suite_end).close();
        return err(std::move(child).error());
    }
    tool_start.started(child.value(), own_process_group);
    return StartedTool{ChildProcess(child.value(), own_process_group), PipeEnd(pipes[0].suite_end),
                       PipeEnd(pipes[1].suite_end), PipeEnd(pipes[2].suite_end)};
}

}  // namespace caserun
