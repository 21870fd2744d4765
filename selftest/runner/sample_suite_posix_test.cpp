// The runner end to end where POSIX decides the outcome: report output that cannot be written,
// and the abnormal end.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "selftest/runner/sample_suite_run.h"
#include "selftest/support/golden.h"

// POSIX leaves the declaration of `environ` to the program.
extern char** environ;

namespace caserun::testing {
namespace {

// Runs the sample suite with `stdout_fd` as its standard output; returns its standard error
// and exit status.
std::pair<std::string, int> run_with_stdout(int stdout_fd,
                                            const std::vector<std::string>& arguments) {
    int error_pipe[2];
    // Close-on-exec keeps the original pipe ends out of the child. The copies made by `adddup2` do
    // not inherit the flag and stay open as its standard streams.
    if (::pipe2(error_pipe, O_CLOEXEC) != 0)
        return {"pipe failed", -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, stdout_fd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, error_pipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, error_pipe[0]);
    const std::string program = helper_program("sample_suite");
    std::vector<std::string> argv_text = {program};
    argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings of `argv_text`, which must not change until the spawn
    // is done. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (std::string& text : argv_text)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(error_pipe[1]);
    std::string error_bytes;
    char buffer[4096];
    // Reading ends when no write end is open, which is why the parent has closed its own. It comes
    // before `waitpid`, because a child that filled the pipe would otherwise block and not exit.
    for (ssize_t got; (got = ::read(error_pipe[0], buffer, sizeof buffer)) > 0;) {
        error_bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(error_pipe[0]);
    // Checked only after the pipe is closed, so a failed spawn leaks no descriptor.
    if (spawned != 0)
        return {"spawn failed", -1};
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Death by a signal is reported as -1, distinct from any exit status.
    return {error_bytes, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(SampleSuitePosix, ClosedReportPipeEndsTheRunWithAnErrorLine) {
    int report_pipe[2];
    ASSERT_EQ(::pipe2(report_pipe, O_CLOEXEC), 0);
    ::close(report_pipe[0]);
    // The read end is already closed, so writing the report fails with EPIPE. Status 101 also
    // shows that SIGPIPE did not kill the child, which would give -1.
    const auto [error_bytes, status] =
        run_with_stdout(report_pipe[1], {"--test-threads", "1", "passes"});
    ::close(report_pipe[1]);
    EXPECT_EQ(error_bytes,
              "error: an I/O error stopped the test run: Os { code: 32, kind: BrokenPipe, "
              "message: \"Broken pipe\" }\n");
    EXPECT_EQ(status, 101);
}

TEST(SampleSuitePosix, FullDeviceFailsTheListing) {
    // On Linux each write to this device fails with ENOSPC, so no disk has to be filled.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    const auto [error_bytes, status] = run_with_stdout(full, {"--list"});
    ::close(full);
    EXPECT_EQ(error_bytes,
              "error: io error when listing tests: Os { code: 28, kind: StorageFull, message: "
              "\"No space left on device\" }\n");
    EXPECT_EQ(status, 101);
}

TEST(SampleSuitePosix, UncatchableFailureDumpsTheCaptureAndAborts) {
    const SuiteRun run =
        run_sample({"--test-threads", "1", "--exact", "passes", "terminates_process"});
    EXPECT_TRUE(matches_golden("sample_terminates_process", run.out));
    EXPECT_TRUE(matches_golden("sample_terminates_process_stderr", run.err));
    // `run_sample` gives a signal as 128 plus its number, here 134 for SIGABRT, unlike
    // `run_with_stdout`.
    EXPECT_EQ(run.status, 128u + SIGABRT);
}

}  // namespace
}  // namespace caserun::testing
