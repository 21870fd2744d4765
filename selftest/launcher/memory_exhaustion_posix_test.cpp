// Memory running out while a run captures: the case aborts with a message that says so, the
// tool is ended and reaped, and nothing of the run is left; the next run works. The address
// space is limited in a forked child, so that the test process itself keeps its own. Memory
// runs out on the run's own thread or on the reader thread that drains a large output.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/case_abort.h"
#include "selftest/support/double_runs.h"
#include "selftest/support/run_in_child_posix.h"
#include "selftest/support/test_platform.h"

namespace caserun::testing {
namespace {

// Room for the allocations of an ordinary run, far less than the tool writes.
constexpr rlim_t headroom = 512ull << 20;
constexpr const char* tool_writes = "3221225472";

rlim_t address_space_in_use() {
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

std::string outcome(const LaunchDescription& description) {
    try {
        const PlatformResult<CapturedRun> run = run_captured(description);
        if (!run)
            return "error " + run.error().debug_text();
        return "ok " + std::to_string(run->status) + " " + run->stdout_bytes;
    } catch (const CaseAbort& abort) {
        return "abort: " + abort.message.text();
    }
}

// In the child: the outcome of the run of `flood` that runs out of memory and what it left
// behind, then the outcome of a run once the limit is back.
std::string exhaustion_report(const LaunchDescription& flood) {
    const LaunchDescription normal =
        double_launch({{"DOUBLE_STDOUT_HEX", tool_double::to_hex("out")}});
    std::ostringstream report;
    report << "before: " << outcome(normal) << "\n";
    const std::size_t handles = open_handle_count();
    rlimit original{};
    ::getrlimit(RLIMIT_AS, &original);
    rlimit lowered = original;
    lowered.rlim_cur = address_space_in_use() + headroom;
    ::setrlimit(RLIMIT_AS, &lowered);
    const std::string flooded = outcome(flood);
    ::setrlimit(RLIMIT_AS, &original);
    report << "flood: " << flooded;
    if (open_handle_count() != handles)
        report << " (descriptors left open)";
    if (child_processes_remain())
        report << " (a child not waited for)";
    report << "\nafter: " << outcome(normal) << "\n";
    return report.str();
}

struct Flood {
    std::string label;
    std::vector<std::pair<std::string, std::string>> settings;
};

// Shown by its label where a test names its parameter.
void PrintTo(const Flood& row, std::ostream* out) {
    *out << row.label;
}

LaunchDescription launch_with(const std::vector<std::pair<std::string, std::string>>& settings) {
    LaunchDescription description = double_launch();
    for (const auto& [name, value] : settings)
        set_env(description, name, value);
    return description;
}

class MemoryExhaustion : public ::testing::TestWithParam<Flood> {};

TEST_P(MemoryExhaustion, TheCaseAbortsAfterEndingTheToolAndRunsWorkAgain) {
    const LaunchDescription flood = launch_with(GetParam().settings);
    const std::string report = run_in_child([&flood] { return exhaustion_report(flood); });
    EXPECT_FALSE(report.starts_with("the child ended with status")) << report;
    EXPECT_EQ(report,
              "before: ok 0 out\n"
              "flood: abort: failed to capture the tool's output: memory allocation failed\n"
              "after: ok 0 out\n");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MemoryExhaustion,
    ::testing::Values(
        // Standard output outgrows the memory on the reader thread that drains it.
        Flood{"InTheReaderOfALargeOutput", {{"DOUBLE_STDOUT_COUNT", tool_writes}}},
        // Standard output has a reader of its own, which waits; standard error outgrows the
        // memory on the run's own thread.
        Flood{"BesideTheReaderOfALargeOutput",
              {{"DOUBLE_STDOUT_COUNT", "16777216"}, {"DOUBLE_STDERR_COUNT", tool_writes}}}),
    ByLabel());

}  // namespace
}  // namespace caserun::testing
