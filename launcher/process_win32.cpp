#include <mutex>

#include "base/environment.h"
#include "base/utf16.h"
#include "base/win32_headers.h"
#include "launcher/environment_block.h"
#include "launcher/launch_errors.h"
#include "launcher/launch_seams_win32.h"
#include "launcher/process.h"
#include "launcher/program_search.h"
#include "launcher/windows_command_line.h"

namespace caserun {

namespace {

HANDLE handle_of(std::intptr_t native) {
    return reinterpret_cast<HANDLE>(native);
}

void close_all(const std::vector<NativePipe>& pipes) {
    for (const NativePipe& pipe : pipes) {
        CloseHandle(handle_of(pipe.suite_end));
        CloseHandle(handle_of(pipe.tool_end));
    }
}

}  // namespace

PlatformResult<StartedTool> start_tool(const LaunchDescription& description) {
    const std::wstring program = utf8_to_wide(description.program);
    PlatformResult<std::wstring> command_line = build_command_line(program, description.arguments);
    if (!command_line)
        return err(std::move(command_line).error());
    PlatformResult<std::string> path =
        resolve_program(description.program, description.environment);
    if (!path)
        return err(std::move(path).error());
    const std::wstring application = utf8_to_wide(path.value());

    std::wstring block;
    if (!description.environment.empty()) {
        PlatformResult<std::wstring> built = build_environment_block(
            merge_environment(environment_snapshot(), description.environment));
        if (!built)
            return err(std::move(built).error());
        block = std::move(built).value();
    }

    const LaunchSeams& seams = launch_seams();
    std::lock_guard<std::mutex> creating(process_creation_lock());
    std::vector<NativePipe> pipes;
    for (StandardStream stream :
         {StandardStream::input, StandardStream::output, StandardStream::error}) {
        PlatformResult<NativePipe> pipe = seams.create_pipe(stream);
        if (!pipe) {
            close_all(pipes);
            return err(std::move(pipe).error());
        }
        pipes.push_back(pipe.value());
    }
    const SpawnRequest request{
        application.c_str(),
        command_line.value().data(),
        description.environment.empty() ? nullptr : block.data(),
        {handle_of(pipes[0].tool_end), handle_of(pipes[1].tool_end), handle_of(pipes[2].tool_end)}};
    PlatformResult<std::intptr_t> child = seams.start_process(request);
    for (const NativePipe& pipe : pipes)
        CloseHandle(handle_of(pipe.tool_end));
    if (!child) {
        for (const NativePipe& pipe : pipes)
            CloseHandle(handle_of(pipe.suite_end));
        return err(std::move(child).error());
    }
    return StartedTool{ChildProcess(child.value()), PipeEnd(pipes[0].suite_end),
                       PipeEnd(pipes[1].suite_end), PipeEnd(pipes[2].suite_end)};
}

ChildProcess::~ChildProcess() {
    if (native_ != gone)
        CloseHandle(handle_of(native_));
}

PlatformResult<std::uint32_t> ChildProcess::wait() {
    const HANDLE process = handle_of(native_);
    if (WaitForSingleObject(process, INFINITE) == WAIT_FAILED)
        return err(PlatformError::last_os_error());
    DWORD code = 0;
    if (!GetExitCodeProcess(process, &code))
        return err(PlatformError::last_os_error());
    return static_cast<std::uint32_t>(code);
}

void ChildProcess::terminate_and_reap() {
    if (native_ == gone)
        return;
    const HANDLE process = handle_of(native_);
    TerminateProcess(process, 1);
    WaitForSingleObject(process, INFINITE);
}

}  // namespace caserun
