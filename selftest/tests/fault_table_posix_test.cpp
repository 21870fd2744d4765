// The suite under hostile conditions, one row each: a report that can no longer be written,
// fail-fast with cases still running, interrupts (early ones too), kills of the suite and of its
// process group, processes the tools start that leave their group and session, homes a tool
// closed up or mounted into, running out of memory while capturing, an ignored SIGCHLD, closed
// standard streams, a non-blocking standard output, bounds the clock cannot hold, settings that
// are not text, an install folder with a quote in its name, and a stack size no system can
// give. Every row starts the fixed-detail suite in a private
// temporary directory against the tool double, which records its process id outside it;
// afterwards the directory must be empty (or hold exactly what may not be taken) and no double
// may be left running, and the exit status and the output are compared whole.

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "selftest/helpers/tool_double/record_format.h"
#include "selftest/runner/terminal/terminfo_builder.h"
#include "selftest/support/double_runs.h"
#include "selftest/support/run_in_child_posix.h"
#include "selftest/support/test_paths.h"
#include "selftest/support/threads_in_poll_posix.h"
#include "selftest/tests/cases_file.h"
#include "selftest/tests/fault_doubles.h"
#include "selftest/tests/fault_rows.h"

extern char** environ;

namespace caserun::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using Settings = FaultSettings;

// How long a double runs unless its row says otherwise: the rows end their tools by what they
// do to the suite, and the tools must still run when it comes, however loaded the machine.
constexpr const char* tool_sleep_ms = "60000";

const std::string stdin_passed =
    "\nrunning 1 test\ntest stdin_body_accepted ... ok\n"
    "\ntest result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; 2 filtered out; "
    "finished in 0.00s\n\n";

// The double as a tool that takes the body and says so.
const Settings scheduling_double = {
    {"DOUBLE_STDERR_HEX", tool_double::to_hex("NEW-ALARM-SCHEDULED\n")},
    {"DOUBLE_SLEEP_MS", "0"},
};

const std::string all_passed =
    "test message_file_body_accepted ... ok\n"
    "test positional_mangled_body_rejected ... ok\n"
    "test stdin_body_accepted ... ok\n"
    "\ntest result: ok. 3 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; "
    "finished in 0.00s\n\n";

std::vector<FaultRow> fault_rows() {
    const Settings quick = {{"DOUBLE_QUICK_ARG", "--message-file"}};
    std::vector<FaultRow> rows = shared_fault_rows({
        .report_reader_gone = "Os { code: 32, kind: BrokenPipe, message: \"Broken pipe\" }",
        .bytes_past_the_memory_limit = "3221225472",
        .large_output = 300000,
        .large_non_text_output = 8 << 20,
    });
    {
        FaultRow row =
            make_row("LogFileFull", {"--test-threads", "3", "--logfile", "/dev/full"}, quick);
        row.expected_stdout = running_three;
        row.expected_stderr =
            "warning: `--logfile` is deprecated"
            "error: an I/O error stopped the test run: Os { code: 28, kind: StorageFull, "
            "message: \"No space left on device\" }\n";
        row.exit_code = 101;
        rows.push_back(row);
    }
    {
        FaultRow row = make_row("ColourStringFailsToExpand",
                                {"--test-threads", "3", "--color", "always"}, quick);
        row.env.push_back({"TERM", "xbroken"});
        row.expected_stdout = running_three + "test message_file_body_accepted ... ";
        row.expected_stderr =
            "error: an I/O error stopped the test run: Error { kind: InvalidData, message: "
            "\"capability string: the stack underflows\" }\n";
        row.exit_code = 101;
        rows.push_back(row);
    }
    for (const auto& [label, first, second] :
         {std::tuple{"Sigint", SIGINT, 0}, std::tuple{"Sigterm", SIGTERM, 0},
          std::tuple{"SecondSigint", SIGINT, SIGINT},
          std::tuple{"SigintThenSigterm", SIGINT, SIGTERM}}) {
        FaultRow row = make_row(label, {"--test-threads", "3"});
        row.hostile = Hostile::interrupt;
        row.first_signal = first;
        row.second_signal = second;
        row.expected_stdout = running_three;
        row.killed_by = second != 0 ? second : first;
        row.ends_at_once = second != 0;
        row.junit_file = !row.ends_at_once;
        if (row.ends_at_once) {
            row.env.push_back({"DOUBLE_SLEEP_MS", "600000"});
            row.env.push_back({"CASERUN_TEST_HOLD_INTERRUPTS", "1"});
        }
        rows.push_back(row);
    }
    // Each tool starts a grandchild in its own group that holds the outputs, and a daemon that
    // left its group and session: every way the suite ends that it sees ends them all.
    const Settings starting_more = {{"DOUBLE_GRANDCHILD_MS", "60000"},
                                    {"DOUBLE_DAEMON_MS", "60000"}};
    for (const auto& [label, signal] : {std::pair{"SigintEndsWhatTheToolsStarted", SIGINT},
                                        std::pair{"SigtermEndsWhatTheToolsStarted", SIGTERM},
                                        std::pair{"SighupEndsTheRunAsAnInterrupt", SIGHUP},
                                        std::pair{"SigquitEndsTheRunAsAnInterrupt", SIGQUIT}}) {
        FaultRow row = make_row(label, {"--test-threads", "3"}, starting_more);
        row.hostile = Hostile::interrupt;
        row.first_signal = signal;
        row.processes_per_tool = 3;
        row.expected_stdout = running_three;
        row.killed_by = signal;
        row.junit_file = true;
        rows.push_back(row);
    }
    for (const auto& [label, hostile] :
         {std::pair{"SuiteKilledOutright", Hostile::kill_suite},
          std::pair{"SuiteProcessGroupKilledOutright", Hostile::kill_suite_group}}) {
        // With a bound, as an engine that kills sets one; every process would live far longer
        // than the test waits for it to end.
        FaultRow row = make_row(label, {"--test-threads", "3"},
                                {{"DOUBLE_SLEEP_MS", "600000"},
                                 {"DOUBLE_GRANDCHILD_MS", "600000"},
                                 {"CASERUN_TOOL_TIMEOUT", "900"}});
        row.hostile = hostile;
        row.processes_per_tool = 2;
        row.expected_stdout = running_three;
        row.killed_by = SIGKILL;
        rows.push_back(row);
    }
    {
        // An interrupt as the JUnit temporary is made: the handlers are in place before it,
        // and its clean-up knows the file from the moment it exists.
        FaultRow row = make_row("InterruptAsTheFirstFileIsMade", {"--test-threads", "3"});
        row.hostile = Hostile::interrupt_at_the_first_file;
        row.first_signal = SIGINT;
        row.killed_by = SIGINT;
        row.junit_file = true;
        rows.push_back(row);
    }
    {
        // An install folder whose name holds a double quote and a tab: the settings file is
        // still JSON, the rest of the path byte for byte.
        FaultRow row =
            make_row("InstallFolderWithAQuoteInTheSettingsFile", {"--test-threads", "1", "stdin"});
        row.install_folder = "say \"hi\"\tthere";
        row.expected_settings = R"({"env":{"VORN":"<vorn>","LIVE":"<vorn> live"},"hooks":{}})";
        row.expected_stdout = stdin_passed;
        row.exit_code = 0;
        rows.push_back(row);
    }
    {
        // The console report goes nowhere; it never lands in the JUnit file.
        FaultRow row = make_row("StdoutClosedWithAJunitFile", {"--test-threads", "1"});
        row.real_tool = true;
        row.closed_streams = {1};
        row.junit_file = true;
        row.junit_document = true;
        row.exit_code = 0;
        rows.push_back(row);
    }
    {
        // The failure's report to standard error goes nowhere; it is never taken for an
        // interrupt.
        FaultRow row = make_row("StdinAndStderrClosedWithoutCapture",
                                {"--test-threads", "1", "--no-capture", "stdin"},
                                {{"DOUBLE_EXIT_CODE", "1"}, {"DOUBLE_SLEEP_MS", "0"}});
        row.closed_streams = {0, 2};
        row.expected_stdout =
            "\nrunning 1 test\ntest stdin_body_accepted ... FAILED\n\nfailures:\n\nfailures:\n"
            "    stdin_body_accepted\n\ntest result: FAILED. 0 passed; 1 failed; 0 ignored; 0 "
            "measured; 2 filtered out; finished in 0.00s\n\n";
        row.exit_code = 101;
        rows.push_back(row);
    }
    {
        // A bound beyond what the clock holds is no bound.
        FaultRow row = make_row("ToolTimeoutTooLargeIsNoBound", {"--test-threads", "1"},
                                {{"CASERUN_TOOL_TIMEOUT", "99999999999"}});
        row.real_tool = true;
        row.expected_stdout = running_three + all_passed;
        row.exit_code = 0;
        rows.push_back(row);
    }
    // The bound's message names the setting it came from, however small the bound is.
    for (const auto& [label, settings, message] :
         {std::tuple{
              "ToolTimeoutBelowTheClockIsTheSmallestBound",
              Settings{{"DOUBLE_SLEEP_MS", "60000"}, {"CASERUN_TOOL_TIMEOUT", "0.0000000001"}},
              "the tool was ended after 0.001 seconds (CASERUN_TOOL_TIMEOUT)"},
          std::tuple{"BoundFromTheEngineIsNamed",
                     Settings{{"DOUBLE_SLEEP_MS", "60000"}, {"TEST_TIMEOUT", "1"}},
                     "the tool was ended after 0.9 seconds (TEST_TIMEOUT)"}}) {
        FaultRow row = make_row(label, {"--test-threads", "1", "stdin"}, settings);
        row.expected_stdout =
            "\nrunning 1 test\n" +
            failed_one(
                "stdin_body_accepted",
                abort_block("stdin_body_accepted",
                            source_location("launcher/run_captured.cpp", "fail(time_limit_message"),
                            std::string(message) + "; stdout= stderr="),
                2);
        row.exit_code = 101;
        rows.push_back(row);
    }
    // A setting that is text but not valid UTF-8 ends the run, naming the variable.
    for (const auto& [label, settings, name] :
         {std::tuple{"FilterNotText", Settings{{"TESTBRIDGE_TEST_ONLY", "stdin\xff"}},
                     "TESTBRIDGE_TEST_ONLY"},
          std::tuple{"ToolTimeoutNotText", Settings{{"CASERUN_TOOL_TIMEOUT", "\xff"}},
                     "CASERUN_TOOL_TIMEOUT"},
          std::tuple{"ShardTotalNotText",
                     Settings{{"CASERUN_TOTAL_SHARDS", "\xff"}, {"CASERUN_SHARD_INDEX", "0"}},
                     "CASERUN_TOTAL_SHARDS"}}) {
        FaultRow row = make_row(label, {"--test-threads", "1"}, settings);
        row.real_tool = true;
        row.expected_stderr = "error: " + std::string(name) + " is not valid UTF-8\n";
        row.exit_code = 101;
        rows.push_back(row);
    }
    {
        // A path is the system's bytes, whatever they are.
        FaultRow row = make_row("JunitPathNotText", {"--test-threads", "1"});
        row.real_tool = true;
        row.junit_file = true;
        row.junit_name = "\xff.xml";
        row.junit_document = true;
        row.expected_stdout = running_three + all_passed;
        row.exit_code = 0;
        rows.push_back(row);
    }
    {
        // A tool that hangs is ended at the bound; its case fails and nothing is left.
        FaultRow row = make_row("ToolHangsPastItsTimeLimit", {"--test-threads", "1", "stdin"},
                                {{"DOUBLE_SLEEP_MS", "60000"}, {"CASERUN_TOOL_TIMEOUT", "1"}});
        row.expected_stdout =
            "\nrunning 1 test\n" +
            failed_one(
                "stdin_body_accepted",
                abort_block("stdin_body_accepted",
                            source_location("launcher/run_captured.cpp", "fail(time_limit_message"),
                            "the tool was ended after 1 second (CASERUN_TOOL_TIMEOUT); "
                            "stdout= stderr="),
                2);
        row.exit_code = 101;
        rows.push_back(row);
    }
    {
        // Read-only and unlistable directories, and a home closed to everyone, all the
        // suite's own.
        FaultRow row = make_row(
            "HomeClosedUpByTheTool", {"--test-threads", "1", "stdin"},
            with(scheduling_double,
                 {{"DOUBLE_LEAVE_IN_HOME", ".=0,cache=500,cache/modules=500,locked=0,open=700"}}));
        row.runner = Runner::other_user;
        row.expected_stdout = stdin_passed;
        row.exit_code = 0;
        rows.push_back(row);
    }
    {
        // Every home is made with no permission at all, so the fixture cannot fill it.
        FaultRow row = make_row("HomesMadeUnderUmask0777", {"--test-threads", "1"});
        row.runner = Runner::other_user_umask_0777;
        row.real_tool = true;
        const std::string denied =
            "called `unwrap` on a result that had to be a success but held an error value: Os { "
            "code: 13, kind: PermissionDenied, message: \"Permission denied\" }";
        // The message file is written first; the other cases fail in the fixture's first
        // step.
        const auto block = [&](const std::string& name, const std::string& anchor) {
            const std::string at = anchor.empty() ? location_of("", "unwrap(create_dir_tree(claude")
                                                  : location_of(name, anchor);
            return "---- " + name + " stdout ----\n\nthread '" + name +
                   "' (1) panicked at tests/new_alarm_intake.cpp:" + at + ":\n" + denied + "\n";
        };
        const std::string note =
            "note: run with `CASERUN_BACKTRACE=1` environment variable to display a backtrace\n";
        row.expected_stdout =
            running_three +
            "test message_file_body_accepted ... FAILED\n"
            "test positional_mangled_body_rejected ... FAILED\n"
            "test stdin_body_accepted ... FAILED\n\nfailures:\n\n" +
            block("message_file_body_accepted", "unwrap(write_file(message_path") + note + "\n" +
            block("positional_mangled_body_rejected", "") + "\n" +
            block("stdin_body_accepted", "") +
            "\n\nfailures:\n    message_file_body_accepted\n    positional_mangled_body_rejected\n"
            "    stdin_body_accepted\n\ntest result: FAILED. 0 passed; 3 failed; 0 ignored; 0 "
            "measured; 0 filtered out; finished in 0.00s\n\n";
        row.exit_code = 101;
        rows.push_back(row);
    }
    {
        // A directory from outside bound into the home: left in place with all it holds.
        FaultRow row = make_row("DirectoryMountedIntoTheHome", {"--test-threads", "1", "stdin"},
                                with(scheduling_double, {{"DOUBLE_BIND_INTO_HOME", "<outside>"}}));
        row.runner = Runner::private_mounts;
        row.expected_stdout = stdin_passed;
        row.exit_code = 0;
        row.left_behind = {"<home>", "<home>/mnt"};
        rows.push_back(row);
    }
    {
        // Report and status files on devices and a FIFO are written where they stand: never
        // removed, renamed over or waited for.
        FaultRow row = make_row("JunitFileOnTheNullDevice", {"--test-threads", "1", "stdin"},
                                with(scheduling_double, {{"XML_OUTPUT_FILE", "/dev/null"}}));
        row.runner = Runner::private_devices;
        row.expected_stdout = stdin_passed;
        row.exit_code = 0;
        rows.push_back(row);
    }
    {
        // /dev/stdout leads to the suite's own standard output: the document follows the report.
        FaultRow row = make_row("JunitFileOnStandardOutput", {"--test-threads", "1", "stdin"},
                                with(scheduling_double, {{"XML_OUTPUT_FILE", "/dev/stdout"}}));
        row.runner = Runner::private_devices;
        row.expected_stdout = stdin_passed;
        row.junit_document_follows = true;
        row.exit_code = 0;
        rows.push_back(row);
    }
    {
        FaultRow row = make_row("JunitFileOnAFullDevice", {"--test-threads", "1", "stdin"},
                                with(scheduling_double, {{"XML_OUTPUT_FILE", "/dev/full"}}));
        row.runner = Runner::private_devices;
        row.expected_stdout = stdin_passed;
        row.expected_stderr =
            "error: cannot write the JUnit file /dev/full: No space left on device (os error "
            "28)\n";
        row.exit_code = 101;
        rows.push_back(row);
    }
    {
        FaultRow row =
            make_row("PrematureExitFileOnTheNullDevice", {"--test-threads", "1", "stdin"},
                     with(scheduling_double, {{"TEST_PREMATURE_EXIT_FILE", "/dev/null"}}));
        row.runner = Runner::private_devices;
        row.expected_stdout = stdin_passed;
        row.exit_code = 0;
        rows.push_back(row);
    }
    {
        FaultRow row =
            make_row("ShardStatusFileIsAFifoWithoutReader", {"--test-threads", "1", "stdin"},
                     with(scheduling_double, {{"TEST_SHARD_STATUS_FILE", "/dev/fifo"}}));
        row.runner = Runner::private_devices;
        row.expected_stderr =
            "error: cannot touch the shard status file /dev/fifo: No such device or address (os "
            "error 6)\n";
        row.exit_code = 101;
        rows.push_back(row);
    }
    {
        // The same in a failing case whose home is kept: the copy stands in for the move and
        // leaves the mount out, and the mount stays where it was.
        FaultRow row = make_row("DirectoryMountedIntoAKeptHome", {"--test-threads", "1", "stdin"},
                                {{"DOUBLE_BIND_INTO_HOME", "<outside>"},
                                 {"DOUBLE_SLEEP_MS", "0"},
                                 {"DOUBLE_EXIT_CODE", "1"},
                                 {"CASERUN_EVIDENCE_DIR", "<evidence>"}});
        row.runner = Runner::private_mounts;
        row.expected_stdout =
            "\nrunning 1 test\n" +
            failed_one("stdin_body_accepted",
                       panic_block("stdin_body_accepted", "fail(\"expected success",
                                   "expected success; status=ExitStatus(ExitStatus(1)) stdout= "
                                   "stderr="),
                       2);
        row.exit_code = 101;
        row.left_behind = {"<home>", "<home>/mnt"};
        row.expected_stderr =
            "note: the home of failed case 'stdin_body_accepted' is kept in "
            "<work>/evidence/stdin_body_accepted/home\n";
        const std::string kept = "stdin_body_accepted";
        row.evidence = {kept,
                        kept + "/command_line.txt",
                        kept + "/environment.txt",
                        kept + "/exit_status.txt",
                        kept + "/home",
                        kept + "/home/.claude",
                        kept + "/home/.claude/LIVE_AGENT_IDS.json",
                        kept + "/home/.claude/settings.json",
                        kept + "/home/drelk",
                        kept + "/not_kept.txt",
                        kept + "/rerun.cmd",
                        kept + "/rerun.sh",
                        kept + "/stderr.txt",
                        kept + "/stdin.txt",
                        kept + "/stdout.txt"};
        rows.push_back(row);
    }
    {
        // A passing tool whose output is not text, under a memory limit: the marker is found
        // in the bytes as they came, which are never decoded, so the case needs little more
        // memory than the bytes themselves.
        const std::string size = std::to_string(96 << 20);
        FaultRow row = make_row("NonTextOutputOfAPassingToolUnderAMemoryLimit",
                                {"--test-threads", "1", "stdin"},
                                with(scheduling_double, {{"DOUBLE_STDOUT_COUNT", size},
                                                         {"DOUBLE_STDERR_COUNT", size},
                                                         {"DOUBLE_FILL_HEX", "ff"}}));
        row.hostile = Hostile::memory_limit;
        row.expected_stdout = stdin_passed;
        row.exit_code = 0;
        rows.push_back(row);
    }
    {
        // The same in a failure: the outputs are decoded once, straight into the report.
        NonTextFailure failure = non_text_failure(32 << 20);
        FaultRow row = make_row("NonTextOutputInAFailureUnderAMemoryLimit",
                                {"--test-threads", "1", "stdin"}, std::move(failure.env));
        row.hostile = Hostile::memory_limit;
        row.make_expected_stdout = std::move(failure.make_expected_stdout);
        row.exit_code = 101;
        rows.push_back(row);
    }
    {
        FaultRow row = make_row("BareToolNameFoundInTheCurrentDirectory", {"--test-threads", "1"});
        row.hostile = Hostile::bare_tool_name;
        row.real_tool = true;
        row.expected_stdout = running_three + all_passed;
        row.exit_code = 0;
        rows.push_back(row);
    }
    {
        FaultRow row = make_row("SigchldIgnoredAtStart", {"--test-threads", "1"});
        row.hostile = Hostile::sigchld_ignored;
        row.real_tool = true;
        row.expected_stdout = running_three + all_passed;
        row.exit_code = 0;
        rows.push_back(row);
    }
    {
        FaultRow row = make_row("StackSizeNoSystemCanGive", {"--test-threads", "3"},
                                {{"CASERUN_MIN_STACK", "18446744073709551615"}});
        row.real_tool = true;
        row.expected_stdout = running_three + all_passed;
        row.exit_code = 0;
        rows.push_back(row);
    }
    return rows;
}

// Whether the recorded double still runs: a process of that id, started then, and no zombie.
bool process_alive(const Recorded& tool) {
    std::ifstream stat("/proc/" + std::to_string(tool.pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return false;
    // After the name's closing parenthesis: the state (field 3), then up to the start (22).
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string state;
    std::string skipped;
    unsigned long long start = 0;
    fields >> state;
    for (int field = 4; field < 22; ++field)
        fields >> skipped;
    fields >> start;
    return start == tool.start && state != "Z";
}

// A process of the test's, identified by the number and its start as `process_alive` reads them.
Recorded running_process(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    Recorded process;
    if (!std::getline(stat, text) || text.rfind(')') == std::string::npos)
        return process;
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string skipped;
    for (int field = 3; field < 22; ++field)
        fields >> skipped;
    process.pid = static_cast<std::uint64_t>(pid);
    fields >> process.start;
    return process;
}

// The state letter of thread `thread` of process `pid` ("t": stopped by its tracer) and the
// system call it is in, or -1.
struct ThreadState {
    std::string state;
    long call = -1;
    std::string name;
};

ThreadState thread_state(pid_t pid, pid_t thread) {
    const fs::path task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(thread);
    ThreadState seen;
    std::ifstream stat(task / "stat");
    std::string text;
    if (!std::getline(stat, text) || text.rfind(')') == std::string::npos)
        return seen;
    seen.state = text.substr(text.rfind(')') + 2, 1);
    std::ifstream(task / "syscall") >> seen.call;
    std::getline(std::ifstream(task / "comm"), seen.name);
    return seen;
}

// Whether the thread of that name in process `pid` has ended or waits on a lock (a futex).
bool thread_ended_or_waits_on_a_lock(pid_t pid, const std::string& name) {
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code gone;
    for (const fs::directory_entry& task : fs::directory_iterator(tasks, gone)) {
        const ThreadState seen =
            thread_state(pid, static_cast<pid_t>(std::stol(task.path().filename().string())));
        if (seen.name == name)
            return seen.call == SYS_futex;
    }
    return true;
}

// Whether child `pid` has ended, without reaping it.
bool child_ended(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
}

// The process that traces `pid`, or 0.
pid_t tracer_of(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("TracerPid:", 0) == 0)
            return static_cast<pid_t>(std::stol(line.substr(10)));
    }
    return 0;
}

// Whether strace may trace its parent here, as it runs beside the suite (a container may
// forbid ptrace, or tracing any process but a descendant).
bool strace_can_trace(const std::string& strace) {
    const std::string command = strace + " -qq -D -o /dev/null -e trace=none /bin/true 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

// Whether the process has a handler for `signal` ("SigCgt" in its status).
bool catches_signal(int pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) == 0) {
            const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
            return (mask >> (signal - 1)) & 1;
        }
    }
    return false;
}

// Every path below `directory`, sorted, with the first part of each (a home's random name)
// shown as "<home>".
std::vector<std::string> left_in(const fs::path& directory) {
    std::vector<std::string> paths;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(directory)) {
        std::string relative = fs::relative(entry.path(), directory).generic_string();
        const std::size_t slash = relative.find('/');
        relative = "<home>" + (slash == std::string::npos ? "" : relative.substr(slash));
        paths.push_back(relative);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The suite's share of the address space, in bytes.
rlim_t address_space_of(int pid) {
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

// The suite's tools are started with a filter of one case, or for all three.
std::size_t tools_of(const FaultRow& row) {
    return std::find(row.args.begin(), row.args.end(), "stdin") != row.args.end() ? 1 : 3;
}

constexpr uid_t nobody = 65534;

// In the forked child, before the suite starts: becomes who the row says. Returns a reason to
// skip the row ("skip: ..."), what went wrong otherwise, or nothing.
std::string become_runner(Runner runner, const std::vector<std::string>& programs,
                          const fs::path& devices) {
    if (runner == Runner::private_mounts || runner == Runner::private_devices) {
        const std::string isolated = testing::enter_private_mount_namespace();
        if (!isolated.empty())
            return isolated;
        if (runner == Runner::private_devices &&
            ::mount(devices.c_str(), "/dev", nullptr, MS_BIND, nullptr) != 0) {
            return "skip: no folder may be bound at /dev here (mount: " +
                   std::string(std::strerror(errno)) + ")";
        }
        return {};
    }
    if (runner == Runner::as_is)
        return {};
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
         ::setresuid(nobody, nobody, nobody) != 0)) {
        return "skip: root cannot become another user here";
    }
    // A build folder below a home closed to others (/root) cannot be reached by that user.
    for (const std::string& program : programs) {
        if (::access(program.c_str(), X_OK) != 0)
            return "skip: another user cannot start " + program + " here";
    }
    if (runner == Runner::other_user_umask_0777)
        ::umask(0777);
    return {};
}

std::string read_all(int fd) {
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return bytes;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

class FaultTable : public ::testing::TestWithParam<FaultRow> {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/fault-table-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        work_ = pattern;
        fs::create_directories(temporary());
        fs::create_directories(pids());
        fs::create_directories(work_ / "empty");
        fs::create_directories(reports());
        fs::create_directories(outside());
        std::ofstream(outside() / "keep.txt", std::ios::binary) << "x";
        TerminfoSource source;
        source.names = "xbroken";
        source.numbers = {{"colors", 8}};
        source.strings = {{"setaf", "%p1%+"}, {"setab", "x"}, {"sgr0", "<0>"}};
        fs::create_directories(work_ / "db" / "x");
        std::ofstream(work_ / "db" / "x" / "xbroken", std::ios::binary)
            << TerminfoBuilder::build(source);
    }
    void TearDown() override { fs::remove_all(work_); }

    fs::path temporary() const { return work_ / "tmp"; }
    fs::path pids() const { return work_ / "pids"; }
    fs::path go_file() const { return work_ / "go"; }
    fs::path write_file() const { return work_ / "write"; }
    fs::path reports() const { return work_ / "reports"; }
    fs::path outside() const { return work_ / "outside"; }

    // For a row run by another user: everything of the test is that user's.
    void hand_over_to(uid_t user) {
        ASSERT_EQ(::lchown(work_.c_str(), user, user), 0);
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(work_))
            ASSERT_EQ(::lchown(entry.path().c_str(), user, user), 0) << entry.path();
    }

    std::vector<std::string> environment(const FaultRow& row) const {
        std::vector<std::pair<std::string, std::string>> settings = {
            {"TMPDIR", temporary().string()},
            {"CASERUN_BIN_vorn", tool_},
            {"CASERUN_BACKTRACE", "0"},
            {"DOUBLE_PID_DIR", pids().string()},
            {"DOUBLE_SLEEP_MS", tool_sleep_ms},
            {"DOUBLE_QUICK_AFTER_FILE", go_file().string()},
            {"TERMINFO", (work_ / "db").string()},
            {"TERMINFO_DIRS", (work_ / "empty").string()},
            {"TERM", "dumb"},
        };
        if (row.hostile != Hostile::close_report_mid_run)
            settings.erase(settings.begin() + 5);
        if (row.hostile == Hostile::memory_limit)
            settings.push_back({"DOUBLE_WRITE_AFTER_FILE", write_file().string()});
        if (row.junit_file)
            settings.push_back({"CASERUN_JUNIT_FILE", (reports() / row.junit_name).string()});
        if (!row.install_folder.empty())
            settings.push_back({"PROBE_SETTINGS_COPY", (work_ / "settings-copy").string()});
        Settings overrides = row.env;
        if (row.hostile == Hostile::bare_tool_name) {
            overrides.push_back({"CASERUN_BIN_vorn", "vorn"});
            overrides.push_back({"PATH", (work_ / "decoy").string()});
        }
        for (auto setting : overrides) {
            std::erase_if(settings, [&](const auto& s) { return s.first == setting.first; });
            if (setting.second == "<outside>")
                setting.second = outside().string();
            if (setting.second == "<evidence>")
                setting.second = (work_ / "evidence").string();
            settings.push_back(setting);
        }
        std::vector<std::string> entries;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            const std::string name = text.substr(0, text.find('='));
            if (name.rfind("CASERUN_", 0) == 0 || name.rfind("DOUBLE_", 0) == 0)
                continue;
            if (std::none_of(settings.begin(), settings.end(),
                             [&](const auto& s) { return s.first == name; })) {
                entries.push_back(text);
            }
        }
        for (const auto& [name, value] : settings)
            entries.push_back(name + "=" + value);
        return entries;
    }

    fs::path work_;
    // The programs the row starts: the build's own, or copies of them in the test's directory
    // for a row run by another user, who may not reach the build folder.
    std::string suite_;
    std::string tool_;
};

TEST_P(FaultTable, LeavesNothingBehindAndKeepsItsVerdict) {
    const FaultRow& row = GetParam();
    if ((row.runner == Runner::private_mounts || row.runner == Runner::private_devices) &&
        ::geteuid() != 0) {
        GTEST_SKIP() << "mounting needs root: run the tests as root";
    }
    if (row.runner == Runner::private_devices) {
        fs::create_directories(work_ / "dev");
        ASSERT_EQ(::mknod((work_ / "dev" / "null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
        ASSERT_EQ(::mknod((work_ / "dev" / "full").c_str(), S_IFCHR | 0666, ::makedev(1, 7)), 0);
        ASSERT_EQ(::mkfifo((work_ / "dev" / "fifo").c_str(), 0666), 0);
        fs::create_symlink("/proc/self/fd/1", work_ / "dev" / "stdout");
    }
    suite_ = helper_program("intake_suite");
    tool_ = row.real_tool ? vorn_program() : helper_program("tool_double");
    if (!row.install_folder.empty()) {
        const fs::path folder = work_ / row.install_folder;
        fs::create_directories(folder / "suites");
        fs::copy_file(suite_, folder / "suites" / "intake_suite");
        fs::copy_file(vorn_program(), folder / "vorn");
        suite_ = (folder / "suites" / "intake_suite").string();
        tool_ = helper_program("settings_probe");
    }
    if ((row.runner == Runner::other_user || row.runner == Runner::other_user_umask_0777) &&
        ::geteuid() == 0) {
        fs::create_directories(work_ / "bin");
        for (std::string* program : {&suite_, &tool_}) {
            const fs::path copy = work_ / "bin" / fs::path(*program).filename();
            fs::copy_file(*program, copy);
            *program = copy.string();
        }
        ASSERT_NO_FATAL_FAILURE(hand_over_to(nobody));
    }
    const std::string suite = suite_;
    std::vector<std::string> arguments{suite};
    arguments.insert(arguments.end(), row.args.begin(), row.args.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> entries = environment(row);
    std::vector<char*> envp;
    for (std::string& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    int out[2];
    int error[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(error, O_CLOEXEC), 0);
    if (row.hostile == Hostile::non_blocking_report) {
        ASSERT_GT(::fcntl(out[1], F_SETPIPE_SZ, 4096), 0);
    }
    if (row.hostile == Hostile::bare_tool_name) {
        fs::create_directories(work_ / "cwd");
        fs::copy_file(tool_, work_ / "cwd" / "vorn");
        fs::create_directories(work_ / "decoy");
        std::ofstream(work_ / "decoy" / "vorn") << "#!/bin/sh\nexit 3\n";
        fs::permissions(work_ / "decoy" / "vorn", fs::perms::owner_all);
    }
    const std::vector<std::string> programs = {suite_, tool_};
    const std::string strace_program = "/usr/bin/strace";
    if (row.hostile == Hostile::interrupt_at_the_first_file) {
        const bool installed = ::access(strace_program.c_str(), X_OK) == 0;
        if (!installed || !strace_can_trace(strace_program)) {
            ::close(out[0]);
            ::close(out[1]);
            ::close(error[0]);
            ::close(error[1]);
            if (!installed)
                GTEST_SKIP() << "strace is not installed (Debian package strace)";
            GTEST_SKIP() << "strace cannot trace here (ptrace is refused, as in a container "
                            "without CAP_SYS_PTRACE): run the tests where it may";
        }
    }
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        ::dup2(out[1], 1);
        ::dup2(error[1], 2);
        for (const int stream : row.closed_streams)
            ::close(stream);
        if (row.hostile == Hostile::kill_suite_group)
            ::setpgid(0, 0);
        // A row that ends the suite by SIGQUIT leaves no core file.
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGCHLD, row.hostile == Hostile::sigchld_ignored ? SIG_IGN : SIG_DFL);
        if (row.hostile == Hostile::bare_tool_name && ::chdir((work_ / "cwd").c_str()) != 0)
            ::_exit(126);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (row.hostile == Hostile::non_blocking_report)
            ::fcntl(1, F_SETFL, ::fcntl(1, F_GETFL) | O_NONBLOCK);
        if (const std::string skip = become_runner(row.runner, programs, work_ / "dev");
            !skip.empty()) {
            (void)!::write(2, skip.data(), skip.size());
            ::_exit(125);
        }
        if (row.hostile == Hostile::interrupt_at_the_first_file) {
            // strace runs beside the suite (-D), so the suite is this process and the name of
            // its JUnit temporary is known here. The openat that makes it is held at its return
            // (the file exists, the call has not yet returned) until the test ends strace
            // (-I1: a SIGTERM detaches it), far longer than any step of the row takes.
            const std::string held_file =
                (reports() / row.junit_name).string() + "." + std::to_string(::getpid()) + ".tmp";
            std::vector<std::string> traced = {
                "strace", "-qq",       "-D", "-I1",
                "-o",     "/dev/null", "-e", "trace=openat",
                "-P",     held_file,   "-e", "inject=openat:delay_exit=600s:when=1",
                "--"};
            traced.insert(traced.end(), arguments.begin(), arguments.end());
            std::vector<char*> traced_argv;
            for (std::string& argument : traced)
                traced_argv.push_back(argument.data());
            traced_argv.push_back(nullptr);
            ::execve(strace_program.c_str(), traced_argv.data(), envp.data());
            ::_exit(127);
        }
        ::execve(suite.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(error[1]);

    std::string error_text;
    std::thread error_reader([&] { error_text = read_all(error[0]); });
    const auto all_tools_run = [&] {
        return recorded_pids(pids()).size() == tools_of(row) * row.processes_per_tool;
    };
    std::string out_text;
    if (row.hostile == Hostile::close_report_mid_run) {
        char buffer[4096];
        while (out_text.size() < running_three.size()) {
            const ssize_t got = ::read(out[0], buffer, running_three.size() - out_text.size());
            if (got <= 0)
                break;
            out_text.append(buffer, static_cast<std::size_t>(got));
        }
        EXPECT_TRUE(eventually(all_tools_run));
        ::close(out[0]);
        std::ofstream(go_file()).flush();
    }
    std::thread out_reader([&] {
        if (row.hostile != Hostile::close_report_mid_run) {
            out_text = read_all(out[0]);
            ::close(out[0]);
        }
    });
    if (row.hostile == Hostile::memory_limit) {
        EXPECT_TRUE(eventually(all_tools_run));
        rlimit limit{};
        ASSERT_EQ(::prlimit(child, RLIMIT_AS, nullptr, &limit), 0);
        limit.rlim_cur = address_space_of(child) + (512ull << 20);
        EXPECT_EQ(::prlimit(child, RLIMIT_AS, &limit, nullptr), 0);
        std::ofstream(write_file()).flush();
    }
    const auto all_cases_wait = [&] { return threads_in_poll(child) >= tools_of(row); };
    if (row.hostile == Hostile::interrupt) {
        EXPECT_TRUE(eventually(all_tools_run));
        EXPECT_TRUE(eventually(all_cases_wait));
        ::kill(child, row.first_signal);
        if (row.second_signal != 0) {
            EXPECT_TRUE(eventually([&] { return !catches_signal(child, row.first_signal); }));
            ::kill(child, row.second_signal);
        }
    }
    int held_tracer = -1;
    if (row.hostile == Hostile::interrupt_at_the_first_file) {
        // Held: the temporary exists and the suite's main thread is stopped by strace in the
        // openat that made it.
        const fs::path temporary_file =
            reports() / (row.junit_name + "." + std::to_string(child) + ".tmp");
        const auto held = [&] {
            const ThreadState main_thread = thread_state(child, child);
            return fs::exists(temporary_file) && main_thread.state == "t" &&
                   main_thread.call == SYS_openat;
        };
        EXPECT_TRUE(eventually([&] { return held() || child_ended(child); }));
        // Taken while strace traces the suite, which it does until the suite is reaped.
        const Recorded strace_process = running_process(tracer_of(child));
        held_tracer = static_cast<int>(::syscall(SYS_pidfd_open, strace_process.pid, 0));
        if (held_tracer >= 0 && running_process(tracer_of(child)).start != strace_process.start) {
            ::close(held_tracer);
            held_tracer = -1;
        }
        const bool was_held = held();
        EXPECT_TRUE(was_held) << "the openat that makes " << temporary_file << " was never held";
        if (was_held) {
            ::kill(child, SIGINT);
            // The handler resets itself as it is taken; the watcher's clean-up then either
            // ends the suite (all but the held thread are gone) or waits for the file being
            // made to be known.
            EXPECT_TRUE(eventually([&] { return !catches_signal(child, SIGINT); }));
            EXPECT_TRUE(eventually([&] {
                return child_ended(child) || thread_ended_or_waits_on_a_lock(child, "interrupts");
            }));
        }
        EXPECT_GE(held_tracer, 0) << "strace was not found";
        if (held_tracer >= 0 && !child_ended(child))
            (void)::syscall(SYS_pidfd_send_signal, held_tracer, SIGTERM, nullptr, 0);
    }
    if (row.hostile == Hostile::kill_suite || row.hostile == Hostile::kill_suite_group) {
        EXPECT_TRUE(eventually(all_tools_run));
        EXPECT_TRUE(eventually(all_cases_wait));
        ::kill(row.hostile == Hostile::kill_suite_group ? -child : child, SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (held_tracer >= 0) {
        // strace ends once the suite has.
        pollfd ended{held_tracer, POLLIN, 0};
        EXPECT_EQ(::poll(&ended, 1, 120000), 1) << "strace did not end";
        ::close(held_tracer);
    }
    const std::vector<Recorded> tools = recorded_pids(pids());
    bool tools_left = false;
    for (const Recorded& tool : tools)
        tools_left = tools_left || process_alive(tool);
    out_reader.join();
    error_reader.join();
    ::close(error[0]);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 125 && error_text.starts_with("skip: "))
        GTEST_SKIP() << error_text.substr(6);

    if (row.ends_at_once) {
        // The second signal may reach a thread's handler while the first one's is still on
        // its way in another thread: either one then ends the process, at once.
        EXPECT_TRUE(WIFSIGNALED(status) &&
                    (WTERMSIG(status) == row.first_signal || WTERMSIG(status) == row.second_signal))
            << status;
    } else if (row.killed_by != 0) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.killed_by) << status;
    } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == row.exit_code) << status;
    }
    if (row.junit_document_follows) {
        const std::size_t document = out_text.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
        ASSERT_NE(document, std::string::npos) << out_text;
        EXPECT_TRUE(out_text.ends_with("</testsuites>\n")) << out_text;
        out_text.resize(document);
    }
    // An interrupt as the first file is made may come before the run starts or after.
    const bool either_start =
        row.hostile == Hostile::interrupt_at_the_first_file && out_text == running_three;
    {
        const std::string expected_stdout = expected_stdout_of(row);
        EXPECT_TRUE(either_start || same_bytes(out_text, expected_stdout))
            << out_text.substr(0, 2000) << "\n--- expected ---\n"
            << expected_stdout.substr(0, 2000);
    }
    // The test's own folder varies from run to run.
    for (std::size_t at; (at = error_text.find(work_.string())) != std::string::npos;)
        error_text.replace(at, work_.string().size(), "<work>");
    EXPECT_EQ(error_text, row.expected_stderr);
    const bool ends_outright = row.ends_at_once || row.hostile == Hostile::kill_suite ||
                               row.hostile == Hostile::kill_suite_group;
    if (ends_outright) {
        // The suite did not wait for its cases (their homes are still there); the keeper
        // ends the tools, with all they started, after it.
        EXPECT_EQ(tools.size(), tools_of(row) * row.processes_per_tool);
        EXPECT_EQ(left_in(temporary()).empty(), false) << "the suite waited for its cases";
        EXPECT_TRUE(eventually([&] {
            return std::none_of(tools.begin(), tools.end(), process_alive);
        })) << "tools left running";
    } else {
        EXPECT_EQ(left_in(temporary()), row.left_behind) << "scratch homes left behind";
        EXPECT_FALSE(tools_left) << "tools left running";
    }
    EXPECT_TRUE(fs::exists(outside() / "keep.txt")) << "a file outside the home was taken";
    if (row.runner == Runner::private_devices) {
        std::vector<std::string> devices;
        for (const fs::directory_entry& entry : fs::directory_iterator(work_ / "dev"))
            devices.push_back(entry.path().filename().string());
        std::sort(devices.begin(), devices.end());
        EXPECT_EQ(devices, (std::vector<std::string>{"fifo", "full", "null", "stdout"}));
        for (const auto& [name, device] :
             {std::pair{"null", ::makedev(1, 3)}, std::pair{"full", ::makedev(1, 7)}}) {
            struct stat node {};
            EXPECT_TRUE(::lstat((work_ / "dev" / name).c_str(), &node) == 0 &&
                        S_ISCHR(node.st_mode) && node.st_rdev == device)
                << "/dev/" << name << " is no longer the device";
        }
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(work_ / "dev" / "fifo")));
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(work_ / "dev" / "stdout")));
    }
    if (!row.evidence.empty()) {
        std::vector<std::string> kept;
        for (const fs::directory_entry& entry :
             fs::recursive_directory_iterator(work_ / "evidence"))
            kept.push_back(fs::relative(entry.path(), work_ / "evidence").generic_string());
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(kept, row.evidence) << "the kept home";
    }
    if (!row.install_folder.empty()) {
        std::string vorn;
        for (const char c : (work_ / row.install_folder / "vorn").string()) {
            vorn += c == '"'    ? std::string("\\\"")
                    : c == '\t' ? std::string("\\u0009")
                                : std::string(1, c);
        }
        std::string expected = row.expected_settings;
        for (std::size_t at; (at = expected.find("<vorn>")) != std::string::npos;)
            expected.replace(at, 6, vorn);
        EXPECT_EQ(read_whole_file((work_ / "settings-copy").string()), expected);
    }
    // Whatever the suite left, the test does not.
    for (const Recorded& tool : tools) {
        if (process_alive(tool))
            ::kill(static_cast<pid_t>(tool.pid), SIGKILL);
    }
    if (row.junit_document) {
        const std::string document = read_whole_file((reports() / row.junit_name).string());
        EXPECT_TRUE(document.starts_with("<?xml") && document.ends_with("</testsuites>\n") &&
                    document.find("running 3 tests") == std::string::npos)
            << document;
        EXPECT_EQ(left_in(reports()), std::vector<std::string>{"<home>"}) << "one file only";
    } else if (row.junit_file && !ends_outright) {
        EXPECT_TRUE(fs::is_empty(reports())) << "a report file of the interrupted run was left";
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, FaultTable, ::testing::ValuesIn(fault_rows()), ByLabel());

}  // namespace
}  // namespace caserun::testing
