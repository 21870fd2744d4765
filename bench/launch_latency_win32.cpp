// Launch latency on Windows (run under Wine): `--count` runs of a trivial child in a row, for
// `--rounds` rounds, each round taking the modes in turn:
//   run_captured   the launcher
//   raw_named      CreateProcessW, three single-instance named pipes whose own end is
//                  overlapped (as the launcher makes them), two reader threads, wait
//   raw_anonymous  CreateProcessW, three anonymous pipes, two reader threads, wait
// Prints one JSON line per mode and round with the mean and the median time of one run.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/utf16.h"
#include "base/win32_headers.h"
#include "bench/bench_report.h"
#include "launcher/launch_description.h"

namespace {

// Both raw modes ask for this same buffer size, so their timings differ by the kind of pipe and
// read and not by its capacity.
constexpr DWORD pipe_quota = 65536;
constexpr SIZE_T reader_stack = 64 * 1024;

// Reads the thread's last error itself, so it has to be called directly after the failing call,
// before another API call can overwrite the code.
[[noreturn]] void die_with_code(const char* what) {
    bench::die(std::string(what) + " failed with code " + std::to_string(GetLastError()));
}

// One standard stream's two pipe ends. `child` is inheritable and `own` is not; whoever asked for
// the pipe closes both.
struct Pipe {
    HANDLE own;
    HANDLE child;
};

// The process id and a running counter make each name new: the first run of a process uses the
// suffixes 0, 1 and 2. The counter is unguarded, which holds because pipes are made on the main
// thread alone.
Pipe named_pipe(bool child_reads) {
    static unsigned long long counter = 0;
    const std::wstring name = L"\\\\.\\pipe\\bench-launch-" +
                              std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(counter++);
    // With one instance allowed and the first-instance flag, creation fails if the name already
    // exists, so the open below can only reach this pipe. No security attributes are passed, which
    // keeps this end out of the child.
    const HANDLE own = CreateNamedPipeW(
        name.c_str(),
        (child_reads ? PIPE_ACCESS_OUTBOUND : PIPE_ACCESS_INBOUND) | FILE_FLAG_OVERLAPPED |
            FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, pipe_quota,
        pipe_quota, 0, nullptr);
    if (own == INVALID_HANDLE_VALUE)
        die_with_code("CreateNamedPipeW");
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    // Opening the name connects the single instance, so no ConnectNamedPipe call is needed. The
    // overlapped flag is left out here: the child gets an ordinary synchronous handle as its
    // standard stream.
    const HANDLE child = CreateFileW(name.c_str(), child_reads ? GENERIC_READ : GENERIC_WRITE, 0,
                                     &inheritable, OPEN_EXISTING, 0, nullptr);
    if (child == INVALID_HANDLE_VALUE)
        die_with_code("CreateFileW");
    return {own, child};
}

Pipe anonymous_pipe(bool child_reads) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inheritable, pipe_quota))
        die_with_code("CreatePipe");
    const Pipe pipe = child_reads ? Pipe{write_end, read_end} : Pipe{read_end, write_end};
    // CreatePipe applied the inheritable attribute to both ends. If the child also inherited our
    // end of its input, it would hold a writer to its own pipe and never see end of file.
    SetHandleInformation(pipe.own, HANDLE_FLAG_INHERIT, 0);
    return pipe;
}

// Shared with the reader thread by address, so it must stay in place until that thread has ended.
// The thread closes `pipe`; `bytes` may be read only after the join.
struct Reader {
    HANDLE pipe;
    bool overlapped;
    std::string bytes;
};

DWORD WINAPI reader_main(LPVOID argument) {
    Reader& reader = *static_cast<Reader*>(argument);
    char buffer[4096];
    // A manual-reset event serves the whole loop, because each overlapped ReadFile resets it when
    // it starts.
    const HANDLE event = reader.overlapped ? CreateEventW(nullptr, TRUE, FALSE, nullptr) : nullptr;
    for (;;) {
        DWORD got = 0;
        BOOL done = FALSE;
        if (reader.overlapped) {
            OVERLAPPED overlapped{};
            overlapped.hEvent = event;
            done = ReadFile(reader.pipe, buffer, sizeof buffer, nullptr, &overlapped);
            // A read that finished at once and one still pending are both settled by
            // GetOverlappedResult, which waits if needed and supplies the byte count. Any other
            // error leaves `done` false and ends the loop.
            if (done || GetLastError() == ERROR_IO_PENDING) {
                done = GetOverlappedResult(reader.pipe, &overlapped, &got, TRUE);
            }
        } else {
            done = ReadFile(reader.pipe, buffer, sizeof buffer, &got, nullptr);
        }
        // The usual way out: once the last write end is closed and the pipe is empty, the read
        // fails with a broken pipe.
        if (!done)
            break;
        reader.bytes.append(buffer, got);
    }
    if (event != nullptr)
        CloseHandle(event);
    CloseHandle(reader.pipe);
    return 0;
}

HANDLE start_reader(Reader& reader) {
    // The flag makes the stack size the reserved amount; without it the value would set the
    // initial commit and the reservation would keep its default.
    const HANDLE thread = CreateThread(nullptr, reader_stack, &reader_main, &reader,
                                       STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == nullptr)
        die_with_code("CreateThread");
    return thread;
}

// Wine now and then refuses a process start with ERROR_INTERNAL_ERROR when the machine is
// busy; such a start is made again (and counted), whichever side met it.
constexpr DWORD refused_start = ERROR_INTERNAL_ERROR;

// False when the start was refused with `refused_start`.
bool run_raw(const std::wstring& child, bool named) {
    Pipe pipes[3];
    for (int stream = 0; stream < 3; ++stream) {
        pipes[stream] = named ? named_pipe(stream == 0) : anonymous_pipe(stream == 0);
    }
    // CreateProcessW may write into the command line, hence a mutable string. The quotes keep a
    // path with spaces as one argument.
    std::wstring command_line = L"\"" + child + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = pipes[0].child;
    startup.hStdOutput = pipes[1].child;
    startup.hStdError = pipes[2].child;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(child.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                        CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup, &process)) {
        // The error code is checked before the handles are closed, since CloseHandle could change
        // it. A refused start has no readers yet, so all six ends are closed here.
        if (GetLastError() != refused_start)
            die_with_code("CreateProcessW");
        for (const Pipe& pipe : pipes) {
            CloseHandle(pipe.child);
            CloseHandle(pipe.own);
        }
        return false;
    }
    CloseHandle(process.hThread);
    // Our copies of the child's ends must go before the readers are waited for: a write end left
    // open here would keep them from ever seeing end of file.
    for (const Pipe& pipe : pipes)
        CloseHandle(pipe.child);
    // No input: the child sees end of file at once.
    CloseHandle(pipes[0].own);
    Reader output{pipes[1].own, named, {}};
    Reader error{pipes[2].own, named, {}};
    const HANDLE readers[2] = {start_reader(output), start_reader(error)};
    // The readers empty both pipes during this wait, so a child that writes more than a pipe holds
    // cannot block and stall it.
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    // `output` and `error` live on this stack frame, so both threads must end before the function
    // returns.
    WaitForMultipleObjects(2, readers, TRUE, INFINITE);
    CloseHandle(readers[0]);
    CloseHandle(readers[1]);
    if (code != 0)
        bench::die("the child failed");
    return true;
}

bool run_launcher(const std::string& child) {
    caserun::LaunchDescription description;
    description.program = child;
    caserun::PlatformResult<caserun::CapturedRun> run = caserun::run_captured(description);
    // The refusal is tested before the general failure, so that it reaches the caller as a retry,
    // as in `run_raw`, and does not end the program.
    if (!run && run.error().os_code() == static_cast<std::int32_t>(refused_start))
        return false;
    if (!run)
        bench::die("run_captured: " + run.error().debug_text());
    if (run.value().status != 0)
        bench::die("the child failed");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bench::Options options(argc, argv);
    const std::string child = options.text("--child", "");
    const auto count = options.number("--count", 500);
    const auto rounds = options.number("--rounds", 5);
    if (child.empty())
        bench::die("--child is required");
    // Converted once, outside the timed loop, so the raw modes are not charged for it.
    const std::wstring wide_child = caserun::utf8_to_wide(child);

    const char* modes[] = {"run_captured", "raw_named", "raw_anonymous"};
    for (unsigned long long round = 0; round < rounds; ++round) {
        // Running every mode within each round spreads a slow spell of the machine over the modes
        // instead of charging it to one.
        for (const char* mode : modes) {
            const std::string name = mode;
            std::vector<double> times;
            times.reserve(count);
            unsigned long long refusals = 0;
            for (unsigned long long i = 0; i < count; ++i) {
                const bench::Clock::time_point start = bench::Clock::now();
                const bool ran = name == "run_captured" ? run_launcher(child)
                                                        : run_raw(wide_child, name == "raw_named");
                if (!ran) {
                    // Bounds the retries per mode and round: with a count of 500, 500 / 10 + 3 =
                    // 53 refusals are tolerated and the 54th ends the program.
                    if (++refusals > count / 10 + 3)
                        bench::die("too many refused process starts");
                    // Cancels the loop's increment so the same run is made again with a new start
                    // time. At `i` = 0 the unsigned value wraps and the increment brings it back
                    // to 0.
                    --i;
                    continue;
                }
                times.push_back(bench::seconds_since(start));
            }
            double total = 0;
            for (double time : times)
                total += time;
            // Sorting puts the median at index count / 2; for an even count such as 500 that is
            // index 250, the upper of the two middle times.
            std::sort(times.begin(), times.end());
            bench::ResultLine()
                .add("mode", name)
                .add("round", static_cast<double>(round))
                .add("count", static_cast<double>(count))
                .add("seconds_per_run", total / static_cast<double>(count))
                .add("median_seconds", times[times.size() / 2])
                .add("refused_starts", static_cast<double>(refusals))
                .print();
        }
    }
    return 0;
}
