#include <atomic>
#include <mutex>

#include "base/environment.h"
#include "base/utf16.h"
#include "base/win32_headers.h"
#include "launcher/creation_lock.h"
#include "launcher/environment_block.h"
#include "launcher/launch_errors.h"
#include "launcher/launch_seams.h"
#include "launcher/process.h"
#include "launcher/program_search.h"
#include "launcher/windows_command_line.h"

namespace caserun {

struct SpawnRequest {
    const wchar_t* application;
    wchar_t* command_line;
    void* environment;
    // The tool's ends of its three pipes, in the order standard input, output, error.
    HANDLE tool_ends[3];
};

namespace {

constexpr DWORD pipe_quota = 65536;

std::intptr_t native_of(HANDLE handle) {
    return reinterpret_cast<std::intptr_t>(handle);
}
HANDLE handle_of(std::intptr_t native) {
    return reinterpret_cast<HANDLE>(native);
}

std::wstring unique_pipe_name() {
    static std::atomic<unsigned long long> counter{0};
    return L"\\\\.\\pipe\\caserun-launch-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(counter.fetch_add(1));
}

// Anonymous pipes cannot be overlapped, so each pipe is a named pipe with a single instance:
// the suite's end is the overlapped server, the tool's end a synchronous client opened right
// away. Only the tool's end is inheritable, and only while the creation lock is held.
PlatformResult<NativePipe> create_pipe(StandardStream stream) {
    const bool tool_reads = stream == StandardStream::input;
    for (int attempt = 0;; ++attempt) {
        const std::wstring name = unique_pipe_name();
        const HANDLE suite_end = CreateNamedPipeW(
            name.c_str(),
            (tool_reads ? PIPE_ACCESS_OUTBOUND : PIPE_ACCESS_INBOUND) | FILE_FLAG_OVERLAPPED |
                FILE_FLAG_FIRST_PIPE_INSTANCE,
            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
            pipe_quota, pipe_quota, 0, nullptr);
        if (suite_end == INVALID_HANDLE_VALUE) {
            const DWORD code = GetLastError();
            // Another process may hold that name; a fresh one is tried a few times.
            if ((code == ERROR_ACCESS_DENIED || code == ERROR_PIPE_BUSY) && attempt < 8)
                continue;
            return err(PlatformError::from_os_code(static_cast<std::int32_t>(code)));
        }
        SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
        const HANDLE tool_end = CreateFileW(name.c_str(), tool_reads ? GENERIC_READ : GENERIC_WRITE,
                                            0, &inheritable, OPEN_EXISTING, 0, nullptr);
        if (tool_end == INVALID_HANDLE_VALUE) {
            PlatformError error = PlatformError::last_os_error();
            CloseHandle(suite_end);
            return err(std::move(error));
        }
        return NativePipe{native_of(suite_end), native_of(tool_end)};
    }
}

PlatformResult<std::intptr_t> start_process(const SpawnRequest& request) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = request.tool_ends[0];
    startup.hStdOutput = request.tool_ends[1];
    startup.hStdError = request.tool_ends[2];
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(request.application, request.command_line, nullptr, nullptr, TRUE,
                        CREATE_UNICODE_ENVIRONMENT, request.environment, nullptr, &startup,
                        &process)) {
        return err(PlatformError::last_os_error());
    }
    CloseHandle(process.hThread);
    return native_of(process.hProcess);
}

void close_all(const std::vector<NativePipe>& pipes) {
    for (const NativePipe& pipe : pipes) {
        CloseHandle(handle_of(pipe.suite_end));
        CloseHandle(handle_of(pipe.tool_end));
    }
}

}  // namespace

LaunchSeams platform_launch_seams() {
    return {&create_pipe, &start_process, &start_native_thread};
}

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
