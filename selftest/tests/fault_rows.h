#pragma once
// The fault tables' rows, shared by the POSIX and the Windows table: the row type, what the
// suite prints in them, and the rows both platforms run. Each platform's table adds the rows
// only it can bring about and knows how to start, limit and inspect the suite there.

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "base/path_text.h"
#include "base/utf8.h"
#include "selftest/helpers/tool_double/record_format.h"
#include "selftest/support/source_locations.h"
#include "selftest/tests/cases_file.h"

namespace caserun::testing {

using FaultSettings = std::vector<std::pair<std::string, std::string>>;

// What the test does to the suite while it runs. A table fails a row whose hostility it
// cannot bring about on its platform.
enum class Hostile {
    none,
    // Reads the report up to the run's start line, waits until every case's tool runs, then
    // closes its end of the report pipe and lets the quick case end.
    close_report_mid_run,
    // Waits until every case's tool runs, then sends `first_signal`; with `second_signal`,
    // sends that one as soon as the first has been taken.
    interrupt,
    sigchld_ignored,
    // CASERUN_BIN_vorn is the bare name "vorn": the real tool lies in the suite's current
    // directory, and PATH leads first to another program of that name, which fails.
    bare_tool_name,
    // The report pipe is one page large and non-blocking.
    non_blocking_report,
    // Once the tool runs, and before it writes, the memory the suite may use is limited to
    // what it uses then and a little more (POSIX), or the suite runs in a job whose processes
    // may commit little memory (Windows).
    memory_limit,
    // Waits until every process of every case runs, then kills the suite (POSIX: SIGKILL to
    // it, or to the process group it leads; Windows: `TerminateProcess`), as test engines end
    // a test that ran too long.
    kill_suite,
    kill_suite_group,
    // POSIX: the suite runs beside strace, which holds the openat that makes the JUnit file's
    // temporary at its return: the file exists, the suite has not yet seen it. The suite gets
    // SIGINT then, and the hold ends once the interrupt's clean-up has ended the suite or waits
    // for the file. Skipped where strace cannot run.
    interrupt_at_the_first_file,
};

// Who runs the suite, and where.
enum class Runner {
    // This test's user, umask and mounts.
    as_is,
    // A user who owns nothing but the test's directory (root drops to nobody), so that file
    // modes bind the suite; skipped for a user who cannot.
    other_user,
    // The same, with umask 0777.
    other_user_umask_0777,
    // Root in a mount namespace of the suite's own; skipped where none may be made.
    private_mounts,
    // The same, with the test's own devices at /dev: mknod'ed null and full, a FIFO without a
    // reader at /dev/fifo, and /dev/stdout a link to the process's standard output. The host's
    // /dev is never touched; afterwards each must stand as it was.
    private_devices,
};

struct FaultRow {
    std::string label;
    std::vector<std::string> args;
    FaultSettings env;
    Hostile hostile = Hostile::none;
    int first_signal = 0;
    int second_signal = 0;
    bool real_tool = false;
    // What the suite prints on standard output. A row whose report is large names how to make
    // it instead (`make_expected_stdout`): the report is made when the row runs and freed when
    // it ends, so that listing the tests or running another row holds none of it.
    std::string expected_stdout;
    std::function<std::string()> make_expected_stdout;
    std::string expected_stderr;
    // Either an exit code or the signal that ended the suite.
    int exit_code = -1;
    int killed_by = 0;
    // A second interrupt ends the suite at once: its homes are still there.
    bool ends_at_once = false;
    // The processes each tool's double records: itself, and the grandchildren it starts.
    std::size_t processes_per_tool = 1;
    // Windows: the processes each tool starts that leave the suite's job, which outlive it.
    std::size_t breakaways_per_tool = 0;
    // POSIX: the standard streams the suite starts with closed.
    std::vector<int> closed_streams;
    Runner runner = Runner::as_is;
    // The run is asked for a JUnit file in a directory of its own, under this name.
    bool junit_file = false;
    std::string junit_name = "junit.xml";
    // The run ends normally, and the file holds a whole JUnit document and nothing else.
    bool junit_document = false;
    // POSIX: the suite runs as installed in this folder of the test's (`suites/` beside a
    // `vorn`), against the settings probe, and its settings file must hold `expected_settings`,
    // where "<vorn>" stands for that `vorn`'s path as the file writes it.
    std::string install_folder;
    std::string expected_settings;
    // What may stay in the temporary directory, each home's name shown as "<home>".
    std::vector<std::string> left_behind;
    // Standard output holds the expected report and then a JUnit document (whose times and
    // host vary, so only its first and last lines are compared).
    bool junit_document_follows = false;
    // With CASERUN_EVIDENCE_DIR set to "<evidence>": every path below that folder, sorted.
    std::vector<std::string> evidence;
};

// Shows a row by its label in test messages.
inline void PrintTo(const FaultRow& row, std::ostream* out) {
    *out << row.label;
}

/// What the row expects on standard output, made now if it is large.
inline std::string expected_stdout_of(const FaultRow& row) {
    return row.make_expected_stdout ? row.make_expected_stdout() : row.expected_stdout;
}

inline FaultRow make_row(std::string label, std::vector<std::string> args, FaultSettings env = {}) {
    FaultRow row;
    row.label = std::move(label);
    row.args = std::move(args);
    row.env = std::move(env);
    return row;
}

inline FaultSettings with(FaultSettings settings, const FaultSettings& more) {
    settings.insert(settings.end(), more.begin(), more.end());
    return settings;
}

inline const std::string running_three = "\nrunning 3 tests\n";

inline const std::string backtrace_note_line =
    "note: run with `CASERUN_BACKTRACE=1` environment variable to display a backtrace\n";

/// The block of a case whose abort report names `location` with `message`.
inline std::string abort_block(const std::string& name, const std::string& location,
                               const std::string& message) {
    return "---- " + name + " stdout ----\n\nthread '" + name + "' (1) panicked at " + location +
           ":\n" + message + "\n" + backtrace_note_line + "\n";
}

/// The block of a case that failed at `anchor` within it with `message`.
inline std::string panic_block(const std::string& name, const std::string& anchor,
                               const std::string& message) {
    return abort_block(
        name, source_path_text("tests/new_alarm_intake.cpp") + ":" + location_of(name, anchor),
        message);
}

/// The report's end after case `name` failed with `block`, `filtered` cases filtered out.
inline std::string failed_one(const std::string& name, const std::string& block, int filtered) {
    return "test " + name + " ... FAILED\n\nfailures:\n\n" + block + "\nfailures:\n    " + name +
           "\n\ntest result: FAILED. 0 passed; 1 failed; 0 ignored; 0 measured; " +
           std::to_string(filtered) + " filtered out; finished in 0.00s\n\n";
}

/// The settings and the report of the stdin case against a tool that writes `size` bytes of
/// 0xFF to each output and exits with 3: every byte shown as U+FFFD. The report, three times
/// `size` twice over, is made only when the row runs.
struct NonTextFailure {
    FaultSettings env;
    std::function<std::string()> make_expected_stdout;
};

inline NonTextFailure non_text_failure(std::size_t size) {
    NonTextFailure row;
    row.env = {{"DOUBLE_STDOUT_COUNT", std::to_string(size)},
               {"DOUBLE_STDERR_COUNT", std::to_string(size)},
               {"DOUBLE_FILL_HEX", "ff"},
               {"DOUBLE_EXIT_CODE", "3"},
               {"DOUBLE_SLEEP_MS", "0"}};
    row.make_expected_stdout = [size] {
        std::string replaced;
        replaced.reserve(3 * size);
        for (std::size_t i = 0; i < size; ++i)
            replaced += "\xEF\xBF\xBD";
        return "\nrunning 1 test\n" +
               failed_one("stdin_body_accepted",
                          panic_block("stdin_body_accepted", "fail(\"expected success",
                                      "expected success; status=ExitStatus(ExitStatus(3)) "
                                      "stdout=" +
                                          replaced + " stderr=" + replaced),
                          2);
    };
    return row;
}

/// What the shared rows take from the platform they run on.
struct PlatformFaults {
    // The report's error when the reader of the report pipe has gone, as the platform says it.
    std::string report_reader_gone;
    // How many bytes the tool writes in the row where memory runs out: more than the limit
    // the platform's table sets lets the suite hold, fewer than the platform can address.
    std::string bytes_past_the_memory_limit;
    // Output far larger than the non-blocking report pipe takes at once.
    std::size_t large_output = 0;
    // Output that is not text, far more than a pipe holds.
    std::size_t large_non_text_output = 0;
};

/// The rows every platform runs.
inline std::vector<FaultRow> shared_fault_rows(const PlatformFaults& platform) {
    const FaultSettings quick = {{"DOUBLE_QUICK_ARG", "--message-file"}};
    std::vector<FaultRow> rows;
    {
        FaultRow row = make_row("ReportPipeClosedMidRun", {"--test-threads", "3"}, quick);
        row.hostile = Hostile::close_report_mid_run;
        row.expected_stdout = running_three;
        row.expected_stderr =
            "error: an I/O error stopped the test run: " + platform.report_reader_gone + "\n";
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
                                 {"DOUBLE_STDOUT_COUNT", std::to_string(platform.large_output)}});
        row.hostile = Hostile::non_blocking_report;
        row.make_expected_stdout = [size = platform.large_output] {
            return "\nrunning 1 test\n" +
                   failed_one(
                       "stdin_body_accepted",
                       panic_block("stdin_body_accepted", "fail(\"expected success",
                                   "expected success; status=ExitStatus(ExitStatus(1)) "
                                   "stdout=" +
                                       decode_utf8_lossy(tool_double::filler_bytes(size, 0)) +
                                       " stderr="),
                       2);
        };
        row.exit_code = 101;
        rows.push_back(row);
    }
    {
        FaultRow row = make_row("MemoryRunsOutWhileCapturing", {"--test-threads", "1", "stdin"},
                                {{"DOUBLE_STDOUT_COUNT", platform.bytes_past_the_memory_limit},
                                 {"DOUBLE_FILL_HEX", "41"},
                                 {"DOUBLE_SLEEP_MS", "0"}});
        row.hostile = Hostile::memory_limit;
        row.expected_stdout =
            "\nrunning 1 test\n" +
            failed_one("stdin_body_accepted",
                       abort_block("stdin_body_accepted",
                                   source_location("launcher/run_captured.cpp",
                                                   "fail(\"failed to capture the tool's output"),
                                   "failed to capture the tool's output: memory allocation "
                                   "failed"),
                       2);
        row.exit_code = 101;
        rows.push_back(row);
    }
    {
        // Each tool starts a process that holds none of its streams (POSIX: one that left its
        // group and session): the suite's end ends it.
        FaultRow row =
            make_row("FailFastEndsWhatTheToolsStarted",
                     {"--test-threads", "3", "-Z", "unstable-options", "--fail-fast"},
                     with(quick, {{"CASERUN_UNSTABLE", "1"}, {"DOUBLE_DAEMON_MS", "600000"}}));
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
        // holds, and the message says what happened. The bound leaves the tool's whole run far
        // behind, however slow its start.
        FaultRow row =
            make_row("ToolExitedButItsOutputStayedOpen", {"--test-threads", "1", "stdin"},
                     {{"DOUBLE_SLEEP_MS", "0"},
                      {"DOUBLE_GRANDCHILD_MS", "600000"},
                      {"CASERUN_TOOL_TIMEOUT", "5"}});
        row.processes_per_tool = 2;
        row.expected_stdout =
            "\nrunning 1 test\n" +
            failed_one(
                "stdin_body_accepted",
                abort_block("stdin_body_accepted",
                            source_location("launcher/run_captured.cpp", "fail(time_limit_message"),
                            "the tool exited, but a process it started kept its output open past "
                            "5 seconds (CASERUN_TOOL_TIMEOUT); stdout= stderr="),
                2);
        row.exit_code = 101;
        rows.push_back(row);
    }
    {
        NonTextFailure failure = non_text_failure(platform.large_non_text_output);
        FaultRow row = make_row("LargeOutputThatIsNotTextInAFailure",
                                {"--test-threads", "1", "stdin"}, std::move(failure.env));
        row.make_expected_stdout = std::move(failure.make_expected_stdout);
        row.exit_code = 101;
        rows.push_back(row);
    }
    return rows;
}

}  // namespace caserun::testing
