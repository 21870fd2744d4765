// The suite under hostile conditions on Windows, the rows that apply here: a report pipe whose
// reader goes away while cases run, fail-fast with cases still running, a report pipe in
// non-blocking mode, running out of memory while capturing, and a failure report of output
// that is not text. Every row starts the fixed-detail suite with a private temporary
// directory against the tool double, which records its process id outside it; afterwards the
// directory must be empty and no double may be left running, and the exit status and the
// output are compared whole. (Console interrupts cannot be sent reliably under Wine; the
// interrupt's cleanup is tested in-process in interrupts_test.cpp.)

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/platform_error.h"
#include "base/utf16.h"
#include "base/utf8.h"
#include "base/win32_headers.h"
#include "helpers/tool_double/record_format.h"
#include "support/double_runs.h"
#include "support/test_paths.h"
#include "support/test_platform.h"
#include "tests/cases_file.h"
#include "tests/fault_doubles.h"
#include "tests/fault_rows.h"

namespace caserun::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

enum class Hostile {
    none,
    // Reads the report up to the run's start line, waits until every case's tool runs, then
    // closes its end of the report pipe and lets the quick case end.
    close_report_mid_run,
    // The report pipe is small and in non-blocking mode.
    non_blocking_report,
    // The suite runs in a job whose processes may commit little memory.
    memory_limit,
    // Waits until every case's tool runs, then ends the suite at once (`TerminateProcess`), as
    // an engine ends a test that ran too long.
    terminate_suite,
};

using Settings = std::vector<std::pair<std::string, std::string>>;

struct FaultRow {
    std::string label;
    std::vector<std::string> args;
    Settings env;
    Hostile hostile = Hostile::none;
    std::string expected_stdout;
    std::string expected_stderr;
    DWORD exit_code = 0;
    // The processes each tool's double records: itself, and the grandchildren it starts.
    std::size_t processes_per_tool = 1;
};

void PrintTo(const FaultRow& row, std::ostream* out) {
    *out << row.label;
}

FaultRow make_row(std::string label, std::vector<std::string> args, Settings env = {}) {
    FaultRow row;
    row.label = std::move(label);
    row.args = std::move(args);
    row.env = std::move(env);
    return row;
}

constexpr std::size_t large_output = 200000;

std::vector<FaultRow> fault_rows() {
    const Settings quick = {{"DOUBLE_QUICK_ARG", "--message-file"}};
    std::vector<FaultRow> rows;
    {
        FaultRow row = make_row("ReportPipeClosedMidRun", {"--test-threads", "3"}, quick);
        row.hostile = Hostile::close_report_mid_run;
        row.expected_stdout = running_three;
        // ERROR_NO_DATA, with the system's own text.
        row.expected_stderr = "error: an I/O error stopped the test run: " +
                              PlatformError::from_os_code(ERROR_NO_DATA).debug_text() + "\n";
        row.exit_code = 101;
        rows.push_back(row);
    }
    {
        FaultRow row =
            make_row("FailFastWithCasesRunning",
                     {"--test-threads", "3", "-Z", "unstable-options", "--fail-fast"}, quick);
        row.env.push_back({"CASERUN_UNSTABLE", "1"});
        row.expected_stdout =
            running_three +
            failed_one("message_file_body_accepted",
                       panic_block("message_file_body_accepted", "fail(\"expected scheduled",
                                   "expected scheduled status; stderr="),
                       0);
        row.exit_code = 101;
        rows.push_back(row);
    }
    {
        FaultRow row = make_row("NonBlockingReport", {"--test-threads", "1", "stdin"},
                                {{"DOUBLE_EXIT_CODE", "1"},
                                 {"DOUBLE_SLEEP_MS", "0"},
                                 {"DOUBLE_STDOUT_COUNT", std::to_string(large_output)}});
        row.hostile = Hostile::non_blocking_report;
        const std::string tool_output =
            decode_utf8_lossy(tool_double::filler_bytes(large_output, 0));
        row.expected_stdout =
            "\nrunning 1 test\n" +
            failed_one("stdin_body_accepted",
                       panic_block("stdin_body_accepted", "fail(\"expected success",
                                   "expected success; status=ExitStatus(ExitStatus(1)) stdout=" +
                                       tool_output + " stderr="),
                       2);
        row.exit_code = 101;
        rows.push_back(row);
    }
    {
        FaultRow row = make_row("MemoryRunsOutWhileCapturing", {"--test-threads", "1", "stdin"},
                                {{"DOUBLE_STDOUT_COUNT", "1610612736"},
                                 {"DOUBLE_FILL_HEX", "41"},
                                 {"DOUBLE_SLEEP_MS", "0"}});
        row.hostile = Hostile::memory_limit;
        row.expected_stdout =
            "\nrunning 1 test\n" +
            failed_one("stdin_body_accepted",
                       "---- stdin_body_accepted stdout ----\n\nthread 'stdin_body_accepted' (1) "
                       "panicked at launcher\\run_captured.cpp:70:13:\nfailed to capture the "
                       "tool's output: memory allocation failed\nnote: run with "
                       "`CASERUN_BACKTRACE=1` environment variable to display a backtrace\n\n",
                       2);
        row.exit_code = 101;
        rows.push_back(row);
    }
    {
        // Each tool starts a process that holds none of its streams: the suite's end ends it.
        FaultRow row = make_row("FailFastEndsWhatTheToolsStarted",
                                {"--test-threads", "3", "-Z", "unstable-options", "--fail-fast"},
                                {{"DOUBLE_QUICK_ARG", "--message-file"},
                                 {"CASERUN_UNSTABLE", "1"},
                                 {"DOUBLE_DAEMON_MS", "600000"}});
        row.processes_per_tool = 2;
        row.expected_stdout =
            running_three +
            failed_one("message_file_body_accepted",
                       panic_block("message_file_body_accepted", "fail(\"expected scheduled",
                                   "expected scheduled status; stderr="),
                       0);
        row.exit_code = 101;
        rows.push_back(row);
    }
    {
        // The tool exits at once; a process it started holds its outputs: the bound still
        // holds, the message says what happened, and the suite's end ends that process.
        FaultRow row =
            make_row("ToolExitedButItsOutputStayedOpen", {"--test-threads", "1", "stdin"},
                     {{"DOUBLE_SLEEP_MS", "0"},
                      {"DOUBLE_GRANDCHILD_MS", "600000"},
                      {"CASERUN_TOOL_TIMEOUT", "2"}});
        row.processes_per_tool = 2;
        row.expected_stdout =
            "\nrunning 1 test\n" +
            failed_one("stdin_body_accepted",
                       "---- stdin_body_accepted stdout ----\n\nthread 'stdin_body_accepted' (1) "
                       "panicked at launcher\\run_captured.cpp:72:13:\nthe tool exited, but a "
                       "process it started kept its output open past 2 seconds "
                       "(CASERUN_TOOL_TIMEOUT); stdout= stderr=\nnote: run with "
                       "`CASERUN_BACKTRACE=1` environment variable to display a backtrace\n\n",
                       2);
        row.exit_code = 101;
        rows.push_back(row);
    }
    {
        // The system ends the suite's job with it: no tool is left, although each would run
        // far longer than the test waits.
        FaultRow row = make_row("SuiteEndedOutright", {"--test-threads", "3"},
                                {{"DOUBLE_SLEEP_MS", "600000"}});
        row.hostile = Hostile::terminate_suite;
        row.expected_stdout = running_three;
        row.exit_code = 1;
        rows.push_back(row);
    }
    {
        // Output that is not text, far more than a pipe holds, in a failure report.
        NonTextFailure failure = non_text_failure(2 << 20);
        FaultRow row = make_row("LargeOutputThatIsNotTextInAFailure",
                                {"--test-threads", "1", "stdin"}, std::move(failure.env));
        row.expected_stdout = std::move(failure.expected_stdout);
        row.exit_code = 101;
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

// Whether the system holds a job's processes to its memory limit (Wine records the limit but
// does not enforce it): a program started in a job that allows it one megabyte cannot run.
bool job_memory_limits_hold() {
    std::wstring command_line = quoted(helper_program("intake_suite")) + L" --list";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE,
                        CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &process)) {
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
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(work_, ignored);
    }

    fs::path temporary() const { return work_ / "tmp"; }
    fs::path pids() const { return work_ / "pids"; }
    fs::path go_file() const { return work_ / "go"; }

    fs::path work_;
};

TEST_P(FaultTable, LeavesNothingBehindAndKeepsItsVerdict) {
    const FaultRow& row = GetParam();
    if (row.hostile == Hostile::memory_limit && !job_memory_limits_hold())
        GTEST_SKIP() << "this system does not hold a job's processes to its memory limit";
    // The suite inherits the test's environment, changed for the length of the run.
    std::vector<std::unique_ptr<ScopedVariable>> settings;
    const auto set = [&](const std::string& name, const std::string& value) {
        settings.push_back(std::make_unique<ScopedVariable>(name, value));
    };
    set("TMP", temporary().string() + "\\");
    set("TEMP", temporary().string() + "\\");
    set("CASERUN_BIN_vorn", helper_program("tool_double"));
    set("CASERUN_BACKTRACE", "0");
    set("DOUBLE_PID_DIR", pids().string());
    set("DOUBLE_SLEEP_MS", "3000");
    if (row.hostile == Hostile::close_report_mid_run)
        set("DOUBLE_QUICK_AFTER_FILE", go_file().string());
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
        CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE,
                       limited ? CREATE_SUSPENDED : 0, nullptr, nullptr, &startup, &process);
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
    if (row.hostile == Hostile::terminate_suite) {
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
    // Whatever the suite left, the test does not.
    for (const Recorded& tool : tools) {
        if (process_alive(tool))
            end_process(tool.pid);
    }
    out_reader.join();
    error_reader.join();
    CloseHandle(error_read);
    if (job != nullptr)
        CloseHandle(job);

    EXPECT_EQ(status, row.exit_code);
    EXPECT_TRUE(same_bytes(out_text, row.expected_stdout))
        << out_text.substr(0, 2000) << "\n--- expected ---\n"
        << row.expected_stdout.substr(0, 2000);
    EXPECT_EQ(error_text, row.expected_stderr);
    // A suite ended outright cannot remove its homes; the test's own folder goes with them.
    if (row.hostile != Hostile::terminate_suite)
        EXPECT_TRUE(fs::is_empty(temporary())) << "scratch homes left behind";
    if (row.processes_per_tool > 1)
        EXPECT_GT(tools.size(), 1u) << "the grandchildren did not start";
}

INSTANTIATE_TEST_SUITE_P(Rows, FaultTable, ::testing::ValuesIn(fault_rows()), ByLabel());

}  // namespace
}  // namespace caserun::testing
