// The suite under hostile conditions on Windows, the rows that apply here: a report pipe whose
// reader goes away while cases run, fail-fast with cases still running and with processes the
// tools started, a report pipe in non-blocking mode, running out of memory while capturing, a
// failure report of output that is not text, a process the tool started that holds its output
// past the bound, a tool that starts a process out of its job, and a suite ended outright.
// Every row starts the fixed-detail suite with a private temporary directory against the tool
// double, which records its process id (and its grandchildren theirs) outside it; afterwards the
// directory must be empty and no double may be left running, and the exit status and the output
// are compared whole. (Console interrupts cannot be sent reliably under Wine; the interrupt's
// cleanup is tested in-process in interrupts_test.cpp.)

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/platform_error.h"
#include "base/utf16.h"
#include "base/win32_headers.h"
#include "selftest/support/double_runs.h"
#include "selftest/support/test_paths.h"
#include "selftest/support/test_platform.h"
#include "selftest/tests/fault_doubles.h"
#include "selftest/tests/fault_rows.h"

namespace caserun::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<FaultRow> fault_rows() {
    std::vector<FaultRow> rows = shared_fault_rows({
        // ERROR_NO_DATA, with the system's own text.
        .report_reader_gone = PlatformError::from_os_code(ERROR_NO_DATA).debug_text(),
        .bytes_past_the_memory_limit = "1610612736",
        .large_output = 200000,
        .large_non_text_output = 2 << 20,
    });
    {
        // The system ends the suite's job with it: no tool is left, although each would run
        // far longer than the test waits.
        FaultRow row = make_row("SuiteEndedOutright", {"--test-threads", "3"},
                                {{"DOUBLE_SLEEP_MS", "600000"}});
        row.hostile = Hostile::kill_suite;
        row.expected_stdout = running_three;
        row.exit_code = 1;
        rows.push_back(row);
    }
    {
        // A tool starts a service the way the system documents it, out of its job: that one
        // is let go and outlives the suite; the daemon it starts without asking still ends.
        FaultRow row =
            make_row("ToolStartsAProcessThatLeavesTheJob", {"--test-threads", "1", "stdin"},
                     {{"DOUBLE_STDERR_HEX", tool_double::to_hex("NEW-ALARM-SCHEDULED\n")},
                      {"DOUBLE_SLEEP_MS", "0"},
                      {"DOUBLE_DAEMON_MS", "600000"},
                      {"DOUBLE_BREAKAWAY_MS", "600000"}});
        row.processes_per_tool = 2;
        row.breakaways_per_tool = 1;
        row.expected_stdout =
            "\nrunning 1 test\ntest stdin_body_accepted ... ok\n\ntest result: ok. 1 passed; 0 "
            "failed; 0 ignored; 0 measured; 2 filtered out; finished in 0.00s\n\n";
        row.exit_code = 0;
        rows.push_back(row);
    }
    return rows;
}

// Whether the recorded double still runs: a process of that id, started then, not yet ended.
bool process_alive(const Recorded& tool) {
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                 static_cast<DWORD>(tool.pid));
    if (process == nullptr)
        return false;
    FILETIME created{};
    FILETIME ended{};
    FILETIME kernel{};
    FILETIME user{};
    const bool same = GetProcessTimes(process, &created, &ended, &kernel, &user) &&
                      ((static_cast<unsigned long long>(created.dwHighDateTime) << 32) |
                       created.dwLowDateTime) == tool.start;
    const bool alive = same && WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return alive;
}

// Ends the recorded process unless it has ended already or its number now names another one,
// and waits until it has.
void end_recorded(const Recorded& process) {
    HANDLE handle = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION,
                                FALSE, static_cast<DWORD>(process.pid));
    if (handle == nullptr)
        return;
    FILETIME created{};
    FILETIME ended{};
    FILETIME kernel{};
    FILETIME user{};
    if (GetProcessTimes(handle, &created, &ended, &kernel, &user) &&
        ((static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime) ==
            process.start) {
        TerminateProcess(handle, 1);
        WaitForSingleObject(handle, 120000);
    }
    CloseHandle(handle);
}

std::string read_all(HANDLE handle) {
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(handle, buffer, sizeof buffer, &got, nullptr) && got != 0)
        bytes.append(buffer, got);
    return bytes;
}

std::wstring quoted(const std::string& argument) {
    return L"\"" + utf8_to_wide(argument) + L"\"";
}

// A job whose processes may each commit at most `bytes`, killed with its last handle.
HANDLE memory_limited_job(SIZE_T bytes) {
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limit{};
    limit.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_PROCESS_MEMORY | JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    limit.ProcessMemoryLimit = bytes;
    if (job != nullptr &&
        !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limit, sizeof limit)) {
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

// CreateProcessW, started once more when it fails with ERROR_INTERNAL_ERROR: Wine's own start
// failure (the new Wine process could not map its shared user data, now and then under load)
// leaves nothing started and says nothing of the program. Nothing else is tried again.
BOOL create_process(std::wstring& command_line, BOOL inherit_handles, DWORD flags,
                    STARTUPINFOW& startup, PROCESS_INFORMATION& process) {
    BOOL started = CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, inherit_handles,
                                  flags, nullptr, nullptr, &startup, &process);
    if (!started && GetLastError() == ERROR_INTERNAL_ERROR) {
        std::cerr << "Wine did not start " << wide_to_utf8(command_line)
                  << " (error 1359); starting it once more\n";
        started = CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, inherit_handles,
                                 flags, nullptr, nullptr, &startup, &process);
    }
    return started;
}

// Whether the system holds a job's processes to its memory limit (Wine records the limit but
// does not enforce it): a program started in a job that allows it one megabyte cannot run.
bool job_memory_limits_hold() {
    std::wstring command_line = quoted(helper_program("intake_suite")) + L" --list";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!create_process(command_line, FALSE, CREATE_SUSPENDED | CREATE_NO_WINDOW, startup,
                        process)) {
        return false;
    }
    HANDLE job = memory_limited_job(1u << 20);
    const bool assigned = job != nullptr && AssignProcessToJobObject(job, process.hProcess);
    if (!assigned)
        TerminateProcess(process.hProcess, 1);
    ResumeThread(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (job != nullptr)
        CloseHandle(job);
    return assigned && status != 0;
}

class FaultTable : public ::testing::TestWithParam<FaultRow> {
  protected:
    void SetUp() override {
        work_ =
            fs::temp_directory_path() / ("fault-table-" + std::to_string(GetCurrentProcessId()) +
                                         "-" + std::to_string(GetTickCount64()));
        fs::create_directories(temporary());
        fs::create_directories(pids());
        fs::create_directories(breakaways());
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(work_, ignored);
    }

    fs::path temporary() const { return work_ / "tmp"; }
    fs::path pids() const { return work_ / "pids"; }
    fs::path breakaways() const { return work_ / "breakaways"; }
    fs::path go_file() const { return work_ / "go"; }

    fs::path work_;
};

// What of a row this table cannot bring about or inspect here, or nothing.
std::string beyond_this_table(const FaultRow& row) {
    if (row.hostile == Hostile::interrupt || row.hostile == Hostile::sigchld_ignored ||
        row.hostile == Hostile::bare_tool_name || row.hostile == Hostile::kill_suite_group ||
        row.hostile == Hostile::interrupt_at_the_first_file || !row.closed_streams.empty() ||
        !row.install_folder.empty()) {
        return "a hostility of POSIX";
    }
    if (row.runner != Runner::as_is)
        return "another runner than the test's own";
    if (row.killed_by != 0 || row.ends_at_once || row.junit_file || row.junit_document ||
        !row.left_behind.empty() || !row.evidence.empty()) {
        return "an ending or a trace of the POSIX table";
    }
    return {};
}

TEST_P(FaultTable, LeavesNothingBehindAndKeepsItsVerdict) {
    const FaultRow& row = GetParam();
    ASSERT_EQ(beyond_this_table(row), "");
    if (row.hostile == Hostile::memory_limit && !job_memory_limits_hold())
        GTEST_SKIP() << "this system does not hold a job's processes to its memory limit";
    // The suite inherits the test's environment, changed for the length of the run.
    std::vector<std::unique_ptr<ScopedVariable>> settings;
    const auto set = [&](const std::string& name, const std::string& value) {
        settings.push_back(std::make_unique<ScopedVariable>(name, value));
    };
    set("TMP", temporary().string() + "\\");
    set("TEMP", temporary().string() + "\\");
    set("CASERUN_BIN_vorn", row.real_tool ? vorn_program() : helper_program("tool_double"));
    set("CASERUN_BACKTRACE", "0");
    set("DOUBLE_PID_DIR", pids().string());
    // The rows end their tools by what they do to the suite: the tools must still run when it
    // comes, however slow Wine and the machine are.
    set("DOUBLE_SLEEP_MS", "60000");
    if (row.hostile == Hostile::close_report_mid_run)
        set("DOUBLE_QUICK_AFTER_FILE", go_file().string());
    if (row.breakaways_per_tool > 0)
        set("DOUBLE_BREAKAWAY_DIR", breakaways().string());
    for (const auto& [name, value] : row.env)
        set(name, value);

    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE out_read = nullptr;
    HANDLE out_write = nullptr;
    HANDLE error_read = nullptr;
    HANDLE error_write = nullptr;
    ASSERT_TRUE(CreatePipe(&out_read, &out_write, &inheritable,
                           row.hostile == Hostile::non_blocking_report ? 4096 : 0));
    ASSERT_TRUE(CreatePipe(&error_read, &error_write, &inheritable, 0));
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(error_read, HANDLE_FLAG_INHERIT, 0);
    if (row.hostile == Hostile::non_blocking_report) {
        DWORD mode = PIPE_READMODE_BYTE | PIPE_NOWAIT;
        if (!SetNamedPipeHandleState(out_write, &mode, nullptr, nullptr)) {
            CloseHandle(out_read);
            CloseHandle(out_write);
            CloseHandle(error_read);
            CloseHandle(error_write);
            GTEST_SKIP() << "this system puts no pipe in non-blocking mode";
        }
    }
    std::wstring command_line = quoted(helper_program("intake_suite"));
    for (const std::string& argument : row.args)
        command_line += L" " + quoted(argument);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out_write;
    startup.hStdError = error_write;
    PROCESS_INFORMATION process{};
    const bool limited = row.hostile == Hostile::memory_limit;
    const BOOL started =
        create_process(command_line, TRUE, limited ? CREATE_SUSPENDED : 0, startup, process);
    CloseHandle(out_write);
    CloseHandle(error_write);
    settings.clear();
    ASSERT_TRUE(started) << GetLastError();
    // The job ends with this test; the limit binds the suite and the tools it starts.
    HANDLE job = nullptr;
    if (limited) {
        job = memory_limited_job(512u << 20);
        EXPECT_TRUE(job != nullptr && AssignProcessToJobObject(job, process.hProcess))
            << GetLastError();
        ResumeThread(process.hThread);
    }
    CloseHandle(process.hThread);

    std::string error_text;
    std::thread error_reader([&] { error_text = read_all(error_read); });
    std::string out_text;
    if (row.hostile == Hostile::close_report_mid_run) {
        char buffer[64];
        while (out_text.size() < running_three.size()) {
            DWORD got = 0;
            const auto wanted = static_cast<DWORD>(running_three.size() - out_text.size());
            if (!ReadFile(out_read, buffer, wanted, &got, nullptr) || got == 0)
                break;
            out_text.append(buffer, got);
        }
        EXPECT_TRUE(eventually([&] { return recorded_pids(pids()).size() == 3; }));
        CloseHandle(out_read);
        std::ofstream(go_file()).flush();
    }
    // Read on a thread of its own: a process the suite left may hold the pipe open.
    std::thread out_reader([&] {
        if (row.hostile != Hostile::close_report_mid_run) {
            out_text = read_all(out_read);
            CloseHandle(out_read);
        }
    });
    if (row.hostile == Hostile::kill_suite) {
        EXPECT_TRUE(eventually([&] { return recorded_pids(pids()).size() == 3; }));
        TerminateProcess(process.hProcess, 1);
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    // The system ends what is left in the suite's job as the suite's handle to it closes.
    const std::vector<Recorded> tools = recorded_pids(pids());
    EXPECT_TRUE(eventually([&] { return std::none_of(tools.begin(), tools.end(), process_alive); }))
        << "tools left running";
    // What left the job is the tool's own: the suite lets it be.
    const std::vector<Recorded> let_go = recorded_pids(breakaways());
    EXPECT_EQ(let_go.size(), row.breakaways_per_tool) << "processes that left the job";
    EXPECT_TRUE(std::all_of(let_go.begin(), let_go.end(), process_alive))
        << "a process that left the job was ended with the suite";
    // Whatever the suite left, the test does not.
    for (const Recorded& tool : tools) {
        if (process_alive(tool))
            end_process(tool.pid);
    }
    std::for_each(let_go.begin(), let_go.end(), end_recorded);
    out_reader.join();
    error_reader.join();
    CloseHandle(error_read);
    if (job != nullptr)
        CloseHandle(job);

    EXPECT_EQ(status, static_cast<DWORD>(row.exit_code));
    {
        const std::string expected_stdout = expected_stdout_of(row);
        EXPECT_TRUE(same_bytes(out_text, expected_stdout))
            << out_text.substr(0, 2000) << "\n--- expected ---\n"
            << expected_stdout.substr(0, 2000);
    }
    EXPECT_EQ(error_text, row.expected_stderr);
    // A suite ended outright cannot remove its homes; the test's own folder goes with them.
    if (row.hostile != Hostile::kill_suite) {
        EXPECT_TRUE(fs::is_empty(temporary())) << "scratch homes left behind";
    }
    if (row.processes_per_tool > 1) {
        EXPECT_GT(tools.size(), 1u) << "the grandchildren did not start";
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, FaultTable, ::testing::ValuesIn(fault_rows()), ByLabel());

}  // namespace
}  // namespace caserun::testing
