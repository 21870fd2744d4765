/*
 * Carries out on Windows what main() reads from the environment: raw reads and writes on the
 * standard streams, the facts for the record, and second copies of the running program. The three
 * start functions share one channel: they put DOUBLE_ROLE into their own environment, create the
 * process, and clear it again, and the child's main() branches on that value. Since the variable
 * is process-wide, the starts must run one after another. Text crosses from UTF-16 to UTF-8 here,
 * so callers see only UTF-8. Operations that exist only on POSIX are empty and return to the
 * caller.
 */
#include "base/win32_headers.h"
// After <windows.h>, which it needs.
#include <shellapi.h>

#include "base/utf16.h"
#include "selftest/helpers/tool_double/double_platform.h"
#include "selftest/helpers/tool_double/process_handles_win32.h"
#include "selftest/helpers/tool_double/record_format.h"

namespace tool_double {

using caserun::utf8_to_wide;
using caserun::wide_to_utf8;

std::optional<std::string> variable(const char* name) {
    const std::wstring wide_name = utf8_to_wide(name);
    // With no buffer the call returns the size including the terminator, so a variable set to
    // nothing gives 1 and comes back as an empty string, not as nullopt.
    const DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    if (size == 0)
        return std::nullopt;
    std::wstring value(size, L'\0');
    // This call returns the length without the terminator: for "abc" size is 4 and length 3, and
    // the resize drops the extra character.
    const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
    value.resize(length);
    return wide_to_utf8(value);
}

void write_output(int stream, std::string_view bytes) {
    const HANDLE handle = GetStdHandle(stream == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    // WriteFile may take fewer bytes than offered, so the view advances by what was written. 2.5
    // MiB goes out as 1, 1 and 0.5 MiB when each write is taken whole. A failed write drops the
    // rest silently.
    while (!bytes.empty()) {
        const DWORD chunk =
            bytes.size() < (1u << 20) ? static_cast<DWORD>(bytes.size()) : (1u << 20);
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0)
            return;
        bytes.remove_prefix(written);
    }
}

std::string read_input() {
    const HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
    std::string bytes;
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        // A pipe whose writers have all closed makes ReadFile fail, while a file at its end
        // succeeds with 0 bytes; both end the input, and what was read so far is returned.
        if (!ReadFile(handle, buffer, sizeof buffer, &got, nullptr) || got == 0)
            return bytes;
        bytes.append(buffer, got);
    }
}

namespace {

std::string handle_name(HANDLE handle) {
    alignas(FILE_NAME_INFO) char buffer[4096];
    if (!GetFileInformationByHandleEx(handle, FileNameInfo, buffer, sizeof buffer))
        return "";
    const auto* info = reinterpret_cast<const FILE_NAME_INFO*>(buffer);
    // The name has no terminator and its length is in bytes: 10 means 5 characters.
    return wide_to_utf8(std::wstring_view(info->FileName, info->FileNameLength / sizeof(wchar_t)));
}

std::string value_text(HANDLE handle) {
    return std::to_string(reinterpret_cast<std::uintptr_t>(handle));
}

std::string inheritable_handles() {
    std::string lines;
    for (const ProcessHandle& entry : process_handles()) {
        if (!entry.inheritable)
            continue;
        const auto handle = reinterpret_cast<HANDLE>(entry.value);
        // An unnamed handle leaves a blank before the line end, which parse_record() turns into an
        // empty last field, so the field count stays the same.
        lines += "inheritable " + value_text(handle) + " " + std::to_string(GetFileType(handle)) +
                 " " + to_hex(handle_name(handle)) + "\n";
    }
    return lines;
}

}  // namespace

std::string platform_facts(int, char**) {
    std::string lines;
    const wchar_t* command_line = GetCommandLineW();
    int count = 0;
    if (wchar_t** arguments = CommandLineToArgvW(command_line, &count)) {
        for (int i = 0; i < count; ++i)
            lines += "arg " + to_hex(wide_to_utf8(arguments[i])) + "\n";
        LocalFree(arguments);
    }
    lines += "command_line " + to_hex(wide_to_utf8(command_line)) + "\n";
    if (wchar_t* block = GetEnvironmentStringsW()) {
        // The block is a run of terminated strings closed by an empty one: after "A=1" the entry
        // moves on by 4 characters.
        for (const wchar_t* entry = block; *entry != L'\0';
             entry += std::wstring_view(entry).size() + 1) {
            lines += "env " + to_hex(wide_to_utf8(entry)) + "\n";
        }
        FreeEnvironmentStringsW(block);
    }
    wchar_t directory[32768];
    const DWORD length = GetCurrentDirectoryW(32768, directory);
    lines += "cwd " + to_hex(wide_to_utf8(std::wstring_view(directory, length))) + "\n";
    const DWORD streams[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (int i = 0; i < 3; ++i) {
        lines +=
            "standard " + std::to_string(i) + " " + value_text(GetStdHandle(streams[i])) + "\n";
    }
    lines += inheritable_handles();
    return lines;
}

// The grandchild inherits the double's standard handles, so it holds the output pipes too.
void start_grandchild() {
    wchar_t program[32768];
    GetModuleFileNameW(nullptr, program, 32768);
    std::wstring command_line = L"\"" + std::wstring(program) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    // The null environment argument below hands the child a copy of this process's environment, so
    // the role must be set before the call. Clearing it afterwards keeps it out of later children
    // and out of the record.
    SetEnvironmentVariableW(L"DOUBLE_ROLE", L"grandchild");
    // The standard handles in startup reach the child only with inheritance on, which also passes
    // on every other inheritable handle. CreateProcessW may write to the command line, hence the
    // mutable buffer.
    if (CreateProcessW(program, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    SetEnvironmentVariableW(L"DOUBLE_ROLE", nullptr);
}

// Returns the id under which the daemon names its own file, so main() can wait for that file; 0
// means the start failed, and main() then skips the wait.
std::uint64_t start_daemon() {
    wchar_t program[32768];
    GetModuleFileNameW(nullptr, program, 32768);
    std::wstring command_line = L"\"" + std::wstring(program) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    SetEnvironmentVariableW(L"DOUBLE_ROLE", L"daemon");
    // No handle of the tool's, no console: it holds nothing the suite waits for.
    std::uint64_t id = 0;
    if (CreateProcessW(program, command_line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS,
                       nullptr, nullptr, &startup, &process)) {
        id = process.dwProcessId;
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    SetEnvironmentVariableW(L"DOUBLE_ROLE", nullptr);
    return id;
}

std::uint64_t start_breakaway(std::uint32_t& error) {
    wchar_t program[32768];
    GetModuleFileNameW(nullptr, program, 32768);
    std::wstring command_line = L"\"" + std::wstring(program) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    SetEnvironmentVariableW(L"DOUBLE_ROLE", L"breakaway");
    // As a tool starts a service of its own that is to outlive it.
    std::uint64_t id = 0;
    error = 0;
    if (CreateProcessW(program, command_line.data(), nullptr, nullptr, FALSE,
                       DETACHED_PROCESS | CREATE_BREAKAWAY_FROM_JOB, nullptr, nullptr, &startup,
                       &process)) {
        id = process.dwProcessId;
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    } else {
        // Read before the role is cleared, since that call can overwrite the last error. A job
        // that forbids breakaway gives 5 (access denied), which main() reports before exiting with
        // 1.
        error = GetLastError();
    }
    SetEnvironmentVariableW(L"DOUBLE_ROLE", nullptr);
    return id;
}

void sleep_ms(std::uint32_t milliseconds) {
    Sleep(milliseconds);
}

void bind_directory(const std::string&, const std::string&) {}

// Returns here, so main() carries on to its normal exit code.
void end_by_signal(int) {}

void leave_orphans(std::uint32_t, std::uint32_t, const std::string&) {}

void use_terminal(bool, std::string_view) {}

// Does not return, which run_grandchild() and main() rely on to keep a child from going on into
// the tool's own steps.
void exit_with(std::uint32_t code) {
    ExitProcess(code);
}

// Fault tests.

std::uint64_t process_id() {
    return GetCurrentProcessId();
}

std::uint64_t process_start() {
    FILETIME created{};
    FILETIME ended{};
    FILETIME kernel{};
    FILETIME user{};
    if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user))
        return 0;
    // Joins the halves into one count of 100-nanosecond ticks: high 1 and low 5 give 4294967301.
    return (static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

}  // namespace tool_double
