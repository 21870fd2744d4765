// Descriptors running out while a run is set up: with room for 0, 1, 2, ... more descriptors,
// each run either works or fails with the platform's error, gives back every descriptor it
// had made, and leaves no thread and no child process; once the limit is back, runs work again.
// The limit is lowered in a forked child, so that the test process itself keeps its own.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include "selftest/support/double_runs.h"
#include "selftest/support/run_in_child_posix.h"
#include "selftest/support/soak_platform.h"
#include "selftest/support/test_platform.h"

namespace caserun::testing {
namespace {

// More than one run takes at its most descriptor-hungry moment.
constexpr int most_free_descriptors = 16;

// The limit that leaves exactly `free` descriptor numbers unused below it.
rlim_t limit_leaving(int free) {
    int fd = 0;
    for (int found = 0;; ++fd) {
        errno = 0;
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            if (found == free)
                break;
            ++found;
        }
    }
    return static_cast<rlim_t>(fd);
}

std::string describe(const PlatformResult<CapturedRun>& run) {
    if (!run)
        return "error " + run.error().debug_text();
    return "ok " + std::to_string(run->status) + " " + run->stdout_bytes;
}

// In the child: one line per number of free descriptors, then one for a run after the limit is
// back. A line tells the outcome and anything the run left behind.
std::string exhaustion_report() {
    rlimit original{};
    ::getrlimit(RLIMIT_NOFILE, &original);
    const LaunchDescription description =
        double_launch({{"DOUBLE_STDOUT_HEX", tool_double::to_hex("out")}});
    std::ostringstream report;
    // One run first: what starts once for the first thread of a process (the thread
    // sanitizer's own background thread) is not left behind by the runs measured.
    report << "before: " << describe(run_captured(description)) << "\n";
    const std::size_t handles = open_handle_count();
    const std::size_t threads = process_thread_count();
    for (int free = 0; free <= most_free_descriptors; ++free) {
        rlimit lowered = original;
        lowered.rlim_cur = limit_leaving(free);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
        const PlatformResult<CapturedRun> run = run_captured(description);
        ::setrlimit(RLIMIT_NOFILE, &original);
        report << free << ": " << describe(run);
        if (open_handle_count() != handles)
            report << " (descriptors left open)";
        if (settled_thread_count(threads) != threads)
            report << " (threads left running)";
        if (child_processes_remain())
            report << " (a child not waited for)";
        report << "\n";
    }
    report << "after: " << describe(run_captured(description)) << "\n";
    return report.str();
}

TEST(DescriptorExhaustion, EachStepFailsCleanlyAndRunsWorkAgainAfterwards) {
    const std::string report = run_in_child(exhaustion_report);
    ASSERT_FALSE(report.starts_with("the child ended with status")) << report;

    // Each count of free descriptors gives the platform's error until there are enough, and a
    // complete run from then on.
    const std::string too_many =
        "error Os { code: 24, kind: Uncategorized, message: \"Too many open files\" }";
    std::istringstream lines(report);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "before: ok 0 out");
    std::vector<std::string> expected;
    bool enough = false;
    for (int free = 0; free <= most_free_descriptors && std::getline(lines, line); ++free) {
        const std::string prefix = std::to_string(free) + ": ";
        enough = enough || line == prefix + "ok 0 out";
        expected.push_back(prefix + (enough ? "ok 0 out" : too_many));
        EXPECT_EQ(line, expected.back());
    }
    EXPECT_TRUE(enough) << "no run worked even with " << most_free_descriptors
                        << " free descriptors";
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "after: ok 0 out");
    EXPECT_FALSE(std::getline(lines, line)) << line;
}

}  // namespace
}  // namespace caserun::testing
