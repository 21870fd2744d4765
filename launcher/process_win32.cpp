#include "base/environment.h"
#include "base/utf16.h"
#include "base/win32_headers.h"
#include "base/windows_command_line.h"
#include "launcher/environment_block.h"
#include "launcher/launch_errors.h"
#include "launcher/launch_seams_win32.h"
#include "launcher/process.h"
#include "launcher/program_search.h"

namespace caserun {

namespace {

HANDLE handle_of(std::intptr_t native) {
    return reinterpret_cast<HANDLE>(native);
}

}  // namespace

PlatformResult<StartedTool> start_tool(const LaunchDescription& description, bool) {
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

    return start_with_pipes(
        [&](const LaunchSeams& seams, const ToolEnds& ends) {
            const SpawnRequest request{
                application.c_str(),
                command_line.value().data(),
                description.environment.empty() ? nullptr : block.data(),
                {handle_of(ends[0]), handle_of(ends[1]), handle_of(ends[2])}};
            // Under load Wine now and then refuses a start with ERROR_INTERNAL_ERROR. Nothing
            // was started then (no process, no handle), so the same start is made again, a few
            // times with a short pause, before the refusal counts: it says nothing of the tool.
            PlatformResult<std::intptr_t> started = seams.start_process(request);
            for (DWORD pause_ms = 10; pause_ms <= 40 && !started.ok() &&
                                      started.error().os_code() == ERROR_INTERNAL_ERROR;
                 pause_ms *= 2) {
                Sleep(pause_ms);
                started = seams.start_process(request);
            }
            return started;
        },
        false);
}

void PipeEnd::close_native(std::intptr_t native) {
    CloseHandle(handle_of(native));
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

// The tool alone is ended: ending what it started would take a job object, which needs
// creation flags beyond `CREATE_UNICODE_ENVIRONMENT`.
void ChildProcess::end() const {
    if (native_ != gone)
        TerminateProcess(handle_of(native_), 1);
}

void ChildProcess::terminate_and_reap() {
    if (native_ == gone)
        return;
    end();
    WaitForSingleObject(handle_of(native_), INFINITE);
}

}  // namespace caserun
