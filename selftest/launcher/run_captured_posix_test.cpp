// What only the POSIX port has: exit by signal, the child's signal state, the descriptors it
// gets, and the errors of a failed exec.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <thread>

#include "base/run_stop.h"
#include "scratch/file_ops.h"
#include "selftest/support/double_runs.h"
#include "selftest/support/test_platform.h"

namespace caserun::testing {
namespace {

// Runs a small tool double and checks what its exit, signals, descriptors, program lookup and
// failed starts look like on POSIX. Settings whose names start with DOUBLE_ steer the double, and
// its behaviour is read from the captured run or from a record file fetched through ToolFiles.
// Some tests change signal state or request the run stop, which outlasts a single run, so they put
// it back before they end.
struct SignalCase {
    const char* label;
    int signal;
};

void PrintTo(const SignalCase& row, std::ostream* out) {
    *out << row.label;
}

class EndedBySignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(EndedBySignal, ReportsOneHundredTwentyEightPlusTheSignal) {
    // The double writes 6869, the hex of "hi", before it dies, so a run ended by a signal must
    // still deliver its output. SIGKILL is 9, for example, and has to come back as status 137.
    const CapturedRun run = run_or_fail(double_launch(
        {{"DOUBLE_SIGNAL", std::to_string(GetParam().signal)}, {"DOUBLE_STDOUT_HEX", "6869"}}));
    EXPECT_EQ(run.status, static_cast<std::uint32_t>(128 + GetParam().signal));
    EXPECT_FALSE(succeeded(run));
    EXPECT_EQ(run.stdout_bytes, "hi");
}

INSTANTIATE_TEST_SUITE_P(Signals, EndedBySignal,
                         ::testing::Values(SignalCase{"kill", SIGKILL}, SignalCase{"term", SIGTERM},
                                           SignalCase{"pipe", SIGPIPE},
                                           SignalCase{"abort", SIGABRT}),
                         ByLabel());

// The runner ignores SIGPIPE and a case's thread may block signals; neither reaches the tool.
TEST(ToolSignalState, StartsWithDefaultDispositionsAndAnEmptyMask) {
    // Ignored dispositions and the blocked mask both survive fork and exec, whereas caught
    // handlers are reset by exec. Ignoring and blocking are therefore the states that reach the
    // tool unless the launch clears them.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction old_pipe {
    }, old_user2{};
    sigaction(SIGPIPE, &ignore, &old_pipe);
    sigaction(SIGUSR2, &ignore, &old_user2);
    sigset_t blocked, old_mask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    sigaddset(&blocked, SIGTERM);
    // The mask belongs to the calling thread, so it must be set on the thread that makes the run,
    // before the run starts.
    pthread_sigmask(SIG_BLOCK, &blocked, &old_mask);

    ToolFiles files;
    LaunchDescription description = double_launch();
    files.record_into(description, "record");
    const CapturedRun run = run_or_fail(description);

    // The old state returns before the checks below, because a failing ASSERT leaves the test at
    // once and would skip it.
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    sigaction(SIGPIPE, &old_pipe, nullptr);
    sigaction(SIGUSR2, &old_user2, nullptr);
    EXPECT_EQ(run.status, 0u);
    const tool_double::Record record = files.record("record");
    const auto& signals = record.all("signals");
    ASSERT_EQ(signals.size(), 1u);
    EXPECT_EQ(signals[0], (std::vector<std::string>{"0", "0"}));
}

// A write to a tool that has gone must fail quietly even where SIGPIPE is not ignored, as in
// this test program.
TEST(ToolSignalState, InputToAGoneToolRaisesNoSigpipeInTheSuite) {
    LaunchDescription description = double_launch({{"DOUBLE_EXIT_CODE", "4"}});
    // 8 MiB is far more than a pipe holds, so the write is still unfinished when the double, which
    // is not told to read, exits with 4.
    set_stdin(description, std::string(8 << 20, 'x'));
    EXPECT_EQ(run_or_fail(description).status, 4u);
    // An unblocked SIGPIPE would already have killed this process. A blocked one would stay
    // pending, which is what this looks for.
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

// A descriptor made by dup has close-on-exec off, so exec alone would hand it to the tool. The
// empty list shows that the launch kept it back.
TEST(ToolDescriptors, OnlyTheThreePipeEnds) {
    // Left open without close-on-exec, as a careless library would.
    const int stray = ::dup(2);
    ToolFiles files;
    LaunchDescription description = double_launch();
    files.record_into(description, "record");
    run_or_fail(description);
    ::close(stray);
    EXPECT_EQ(foreign_inheritance(files.record("record")), std::vector<std::string>{});
}

TEST(ProgramSearch, BareNameIsFoundOnTheOverriddenPathAndPassedUnchanged) {
    ToolFiles files;
    LaunchDescription description;
    description.program = "tool_double";
    // The search has to get past a directory that does not exist and an empty entry, which by
    // convention means the current directory, to reach the double's own directory in third place.
    set_env(description, "PATH",
            "/caserun-nowhere::" +
                std::filesystem::path(helper_program("tool_double")).parent_path().string());
    files.record_into(description, "record");
    add_arg(description, "x");
    EXPECT_EQ(run_or_fail(description).status, 0u);
    // The first argument stays the bare name, not the full path the search found.
    EXPECT_EQ(files.record("record").texts("arg"), (std::vector<std::string>{"tool_double", "x"}));
}

enum class Fixture { missing, directory, not_executable, no_execute_permission };

struct SpawnFailure {
    const char* label;
    Fixture fixture;
    std::string debug_text;
};

void PrintTo(const SpawnFailure& row, std::ostream* out) {
    *out << row.label;
}

class FailedExec : public ::testing::TestWithParam<SpawnFailure> {
  protected:
    // Returns a path inside files_, so the fixture lasts as long as the test. Only the last two
    // cases write a file.
    std::string program_for(Fixture fixture) {
        const std::string file = files_.path("tool");
        switch (fixture) {
            case Fixture::missing:
                return files_.path("missing");
            case Fixture::directory:
                return files_.directory();
            case Fixture::not_executable:
                // The file may be executed but has neither a "#!" line nor a binary header, so
                // exec fails with code 8. A launch that fell back to a shell, as execvp does,
                // would not report that error.
                EXPECT_TRUE(write_file(file, "neither a script nor a binary\n").ok());
                ::chmod(file.c_str(), 0755);
                return file;
            case Fixture::no_execute_permission:
                // No execute bit at all: even root may not run it, so no privileges need dropping.
                EXPECT_TRUE(write_file(file, "#!/bin/sh\nexit 0\n").ok());
                ::chmod(file.c_str(), 0644);
                return file;
        }
        return {};
    }
    ToolFiles files_;
};

// The failure is the exec's own errno, and nothing of the attempt is left: no descriptor, no
// child process, no thread.
TEST_P(FailedExec, ReturnsThePlatformErrorAndLeavesNothingBehind) {
    LaunchDescription description;
    description.program = program_for(GetParam().fixture);
    // Counted after program_for has run, so that only the launch can change the number.
    const std::size_t handles_before = open_handle_count();
    // /proc/self/task has one entry per thread, and the empty braces stand for the end iterator.
    const auto threads_before =
        std::distance(std::filesystem::directory_iterator("/proc/self/task"), {});
    PlatformResult<CapturedRun> run = run_captured(description);
    ASSERT_FALSE(run.ok());
    EXPECT_EQ(run.error().debug_text(), GetParam().debug_text);
    EXPECT_EQ(open_handle_count(), handles_before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("/proc/self/task"), {}),
              threads_before);
    // With WNOHANG, waitpid gives 0 for a child still running and a pid for one not yet reaped.
    // Only -1 with ECHILD means there is no child at all, and errno is cleared so that an older
    // value cannot pass for it.
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, FailedExec,
    ::testing::Values(
        SpawnFailure{"missing", Fixture::missing,
                     "Os { code: 2, kind: NotFound, message: \"No such file or directory\" }"},
        SpawnFailure{"directory", Fixture::directory,
                     "Os { code: 13, kind: PermissionDenied, message: \"Permission denied\" }"},
        SpawnFailure{"not_executable", Fixture::not_executable,
                     "Os { code: 8, kind: Uncategorized, message: \"Exec format error\" }"},
        SpawnFailure{"no_execute_permission", Fixture::no_execute_permission,
                     "Os { code: 13, kind: PermissionDenied, message: \"Permission denied\" }"}),
    ByLabel());

// The run's stop kills the tool, so the case sees it ended by SIGKILL.
TEST(ToolRunStopPosix, TheToolIsKilled) {
    ToolFiles files;
    LaunchDescription description =
        double_launch({{"DOUBLE_SLEEP_MS", "60000"}, {"DOUBLE_READY_FILE", files.path("ready")}});
    // Written by the runner thread and read only after join, so it needs no lock.
    CapturedRun run;
    std::thread runner([&] { run = run_or_fail(description); });
    // The stop should meet a tool that is already running, which the ready file signals. The
    // deadline keeps a double that never gets there from hanging the test.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(files.path("ready")) &&
           std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    request_run_stop();
    runner.join();
    // Reset only after the join, so the request stands for as long as the runner is inside its
    // run.
    reset_run_stop_for_tests();
    EXPECT_EQ(run.status, 128u + SIGKILL);
    EXPECT_FALSE(child_processes_remain());
}

}  // namespace
}  // namespace caserun::testing
