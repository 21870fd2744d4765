#include "launcher/launch_seams_win32.h"

#include <atomic>
#include <string>

namespace caserun {

namespace {

constexpr DWORD pipe_quota = 65536;

std::intptr_t native_of(HANDLE handle) {
    return reinterpret_cast<std::intptr_t>(handle);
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

}  // namespace

std::unique_lock<std::mutex> hold_creation_lock() {
    static std::mutex lock;
    return std::unique_lock<std::mutex>(lock);
}

LaunchSeams platform_launch_seams() {
    return {&create_pipe, &start_process, &start_native_thread};
}

}  // namespace caserun
