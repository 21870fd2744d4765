// The runner's own standard output broken under it: a pipe nobody reads any more, and a device
// that is always full. Every way of writing the report ends with one error line and status
// 101, never with death by SIGPIPE.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "selftest/support/test_paths.h"

// Starts the sample suite as a child whose standard output cannot take its bytes, then checks how
// it ended and the exact text on its standard error. Each table row pairs a sink with arguments
// and the expected error line. The test opens the sink and hands it to run_with_stdout, which
// spawns the child, drains its standard error and only then reaps it.
extern char** environ;

namespace caserun::testing {
namespace {

struct BrokenRun {
    std::string error_bytes;
    // The raw waitpid status. It stays 0 when nothing was started, which reads as a normal exit
    // with status 0, so the check for 101 fails then too.
    int wait_status = 0;
};

// Starts the sample suite with `stdout_fd` as its standard output and SIGPIPE at its default
// action, as a shell would start it, so that only the runner's own handling keeps it alive.
BrokenRun run_with_stdout(int stdout_fd, const std::vector<std::string>& arguments) {
    BrokenRun result;
    int error_pipe[2];
    if (::pipe2(error_pipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe2 failed";
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 leaves close-on-exec off on the copy, so the child's descriptors 1 and 2 survive the
    // exec while the originals opened with O_CLOEXEC do not.
    posix_spawn_file_actions_adddup2(&actions, stdout_fd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, error_pipe[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // A blocked signal stays blocked across exec, and a blocked SIGPIPE would not kill the child,
    // so the mask is emptied as well.
    sigset_t no_mask;
    sigemptyset(&no_mask);
    posix_spawnattr_setsigmask(&attributes, &no_mask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    const std::string program = helper_program("sample_suite");
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // The pointers go into the strings of `words`, so they are taken once it has stopped growing;
    // a reallocation could move the characters of short strings.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // The outer environment must not switch capture off or change the report.
    std::vector<std::string> variables = {"CASERUN_UNSTABLE=1", "CASERUN_NO_CAPTURE=0",
                                          "SAMPLE_FIXED_DURATION_MS=0"};
    // Dropping inherited variables with these prefixes also keeps the three set above from
    // appearing twice.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        if (!text.starts_with("CASERUN_") && !text.starts_with("SAMPLE_"))
            variables.emplace_back(text);
    }
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(error_pipe[1]);
    // Reads to the end of the pipe before waiting, because a child that filled the pipe would
    // block and not exit. The end can be reached only because the parent's own write end is closed
    // just above.
    char buffer[4096];
    for (ssize_t got; (got = ::read(error_pipe[0], buffer, sizeof buffer)) > 0;) {
        result.error_bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(error_pipe[0]);
    // posix_spawn returns the error number. It is looked at only now so that a failed start also
    // releases the descriptors.
    if (spawned != 0) {
        ADD_FAILURE() << "posix_spawn failed with " << spawned;
        return result;
    }
    ::waitpid(pid, &result.wait_status, 0);
    return result;
}

const std::string broken_pipe = "Os { code: 32, kind: BrokenPipe, message: \"Broken pipe\" }";
const std::string device_full =
    "Os { code: 28, kind: StorageFull, message: \"No space left on device\" }";

enum class Sink { closed_pipe, full_device };

struct BrokenCase {
    const char* label;
    Sink sink;
    std::vector<std::string> arguments;
    std::string error_line;
};

void PrintTo(const BrokenCase& row, std::ostream* out) {
    *out << row.label;
}

class BrokenStdout : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenStdout, EndsWithOneErrorLineAndStatus101) {
    const BrokenCase& param = GetParam();
    int sink = -1;
    if (param.sink == Sink::closed_pipe) {
        // With the only read end closed before the child starts, even its first write finds no
        // reader.
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        ::close(ends[0]);
        sink = ends[1];
    } else {
        // Opening this device succeeds, and writes to it fail with ENOSPC.
        sink = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(sink, 0);
    }
    const BrokenRun run = run_with_stdout(sink, param.arguments);
    ::close(sink);
    // WEXITSTATUS has a meaning only after a normal exit, so the two asserts come first.
    ASSERT_FALSE(WIFSIGNALED(run.wait_status)) << "killed by signal " << WTERMSIG(run.wait_status);
    ASSERT_TRUE(WIFEXITED(run.wait_status));
    EXPECT_EQ(WEXITSTATUS(run.wait_status), 101);
    EXPECT_EQ(run.error_bytes, param.error_line);
}

const std::string run_failed = "error: an I/O error stopped the test run: ";
const std::string list_failed = "error: io error when listing tests: ";
const std::string help_failed = "error: io error when writing the help text: ";

// Each expected line is a prefix for what was being written, then the text for the sink, then one
// line break. The labels become part of the test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Report, BrokenStdout,
    ::testing::Values(
        BrokenCase{"full_pretty_run",
                   Sink::full_device,
                   {"--test-threads", "1", "passes"},
                   run_failed + device_full + "\n"},
        BrokenCase{"full_terse_parallel_run",
                   Sink::full_device,
                   {"--test-threads", "4", "--format", "terse", "passes"},
                   run_failed + device_full + "\n"},
        BrokenCase{"closed_json_run",
                   Sink::closed_pipe,
                   {"-Z", "unstable-options", "--format", "json", "passes"},
                   run_failed + broken_pipe + "\n"},
        BrokenCase{"full_junit_run",
                   Sink::full_device,
                   {"-Z", "unstable-options", "--format", "junit", "passes"},
                   run_failed + device_full + "\n"},
        BrokenCase{
            "closed_listing", Sink::closed_pipe, {"--list"}, list_failed + broken_pipe + "\n"},
        BrokenCase{"closed_terse_listing",
                   Sink::closed_pipe,
                   {"--list", "--format", "terse"},
                   list_failed + broken_pipe + "\n"},
        BrokenCase{"closed_help", Sink::closed_pipe, {"--help"}, help_failed + broken_pipe + "\n"},
        BrokenCase{"full_help", Sink::full_device, {"-h"}, help_failed + device_full + "\n"}),
    [](const ::testing::TestParamInfo<BrokenCase>& test) { return std::string(test.param.label); });

}  // namespace
}  // namespace caserun::testing
