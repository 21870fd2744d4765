// The store append when the system refuses part of the write: a file-size limit (as a full disk
// or a quota would) must leave the store as it was, so that no later alarm is lost.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "selftest/support/test_paths.h"
#include "selftest/vorn/vorn_fixture.h"
#include "vorn/alarm_store.h"
#include "vorn/command_dispatch.h"

namespace vorn::testing {
namespace {

struct LimitedRun {
    int status = -1;
    std::string standard_error;
};

// Runs the built `vorn` for `home` in a child that may write files of at most `limit` bytes.
// The child ignores SIGXFSZ, so a write past the limit ends short or fails with EFBIG instead of
// killing the tool: the way a full disk or a quota shows itself.
LimitedRun run_with_file_size_limit(const ScratchHome& home,
                                    const std::vector<std::string>& arguments, rlim_t limit) {
    const std::string program = caserun::testing::vorn_program();
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const std::vector<std::string> variables = {"HOME=" + home.path(), "USERPROFILE=" + home.path(),
                                                "DRELK_HOME=" + home.drelk()};
    // Everything the child touches is made before `fork`: between it and `exec` only
    // async-signal-safe calls may run in a copy of a threaded process.
    std::vector<char*> argv;
    for (const std::string& word : words) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& variable : variables) {
        envp.push_back(const_cast<char*>(variable.c_str()));
    }
    envp.push_back(nullptr);
    const std::string error_path = home.join("stderr.txt");
    const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
    const int error_file = open(error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    LimitedRun run;
    if (nothing < 0 || error_file < 0) {
        ADD_FAILURE() << "cannot open the child's streams: errno " << errno;
        return run;
    }
    const pid_t child = fork();
    if (child == 0) {
        const rlimit file_size{limit, limit};
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        if (setrlimit(RLIMIT_FSIZE, &file_size) != 0 || sigaction(SIGXFSZ, &ignore, nullptr) != 0 ||
            dup2(nothing, STDIN_FILENO) < 0 || dup2(nothing, STDOUT_FILENO) < 0 ||
            dup2(error_file, STDERR_FILENO) < 0) {
            _exit(126);
        }
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(nothing);
    close(error_file);
    if (child < 0) {
        ADD_FAILURE() << "fork failed: errno " << errno;
        return run;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.standard_error = file_content(error_path).value_or("<missing>");
    return run;
}

TEST(StoreAppendPosix, CutShortByAFileSizeLimitLeavesTheStoreAsItWas) {
    const ScratchHome home;
    const FakeWorld world = FakeWorld::for_home(home);
    ASSERT_EQ(run_vorn({"new-alarm", "first", "+1h", "--", "one"}, world.context()).exit_code, 0);
    const std::string before = home.stored();
    const std::string message = home.join("msg.txt");
    ASSERT_TRUE(caserun::write_file(message, std::string(5000, 'm')).ok());
    constexpr rlim_t limit = 2048;  // `ulimit -f 2`

    const LimitedRun cut = run_with_file_size_limit(
        home, {"new-alarm", "big", "+1h", "--message-file", message}, limit);

    // The record's size does not depend on the times in it: both have a fixed width.
    const std::size_t record_size =
        format_alarm_record(
            {"big", std::string(20, '0'), std::string(5000, 'm'), std::string(20, '0')})
            .size();
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.standard_error, "NEW-ALARM-FAILED: cannot store the alarm in \"" + home.store() +
                                      "\": only " + std::to_string(limit - before.size()) + " of " +
                                      std::to_string(record_size) + " bytes were written\n");
    EXPECT_EQ(home.stored(), before);

    const ToolOutcome next = run_vorn({"new-alarm", "next", "+2h", "--", "two"}, world.context());
    EXPECT_EQ(next.exit_code, 0) << next.standard_error;
    const ToolOutcome listed = run_vorn({"list-alarms"}, world.context());
    EXPECT_EQ(listed.exit_code, 0);
    EXPECT_EQ(listed.standard_output,
              "first  2026-12-20T11:00:00Z  one\n"
              "next  2026-12-20T12:00:00Z  two\n");
    EXPECT_EQ(listed.standard_error, "");
}

TEST(StoreAppendPosix, RefusedWhollyByAFileSizeLimitLeavesTheStoreAsItWas) {
    const ScratchHome home;
    const FakeWorld world = FakeWorld::for_home(home);
    // Long enough that the tool's message fits under the limit that refuses the record.
    ASSERT_EQ(run_vorn({"new-alarm", "first", "+1h", "--", std::string(1000, 'o')}, world.context())
                  .exit_code,
              0);
    const std::string before = home.stored();

    const LimitedRun refused =
        run_with_file_size_limit(home, {"new-alarm", "more", "+1h", "--", "two"}, before.size());

    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.standard_error, "NEW-ALARM-FAILED: cannot store the alarm in \"" +
                                          home.store() + "\": " + std::strerror(EFBIG) + "\n");
    EXPECT_EQ(home.stored(), before);
}

}  // namespace
}  // namespace vorn::testing
