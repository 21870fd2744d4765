#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "runner/report/report.h"
#include "selftest/runner/report/report_test_cases.h"

namespace caserun {
namespace {

using namespace caserun::testing;

TEST(LogFilePosix, FailingLogWriteLeavesTheResultUnreported) {
    RunConfig config = plain_config();
    // Opening /dev/full succeeds but writing to it fails for lack of space, so creation and
    // run_start pass and the error first appears with a result.
    config.logfile = "/dev/full";
    std::string record;
    auto report = make_report(config, 2, record);
    ASSERT_TRUE(report);
    ASSERT_TRUE(report->run_start(1, std::nullopt));
    auto result = report->case_result(completed(case_alpha, CaseResult::Kind::ok));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), ErrorKind::StorageFull);
    // Neither the result line nor the count is there, which pins the order: the log is written
    // before the console and the tally.
    EXPECT_EQ(record, "\nrunning 1 test\n");
    EXPECT_EQ(report->tally().passed_count, 0u);
}

// Tools start on other threads while the log is open; an inherited descriptor would leak.
TEST(LogFilePosix, LogDescriptorIsCloseOnExec) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("caserun-cloexec-" + std::to_string(getpid())))
            .string();
    RunConfig config = plain_config();
    config.logfile = path;
    std::string record;
    auto report = make_report(config, 1, record);
    ASSERT_TRUE(report);

    int found = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        // A link that cannot be read yields an empty path here instead of an exception, and is
        // skipped as not matching.
        std::error_code ignored;
        if (std::filesystem::read_symlink(entry.path(), ignored) != path)
            continue;
        const int fd = std::stoi(entry.path().filename().string());
        EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
        ++found;
    }
    // Without this count the test would pass even if the loop never met the log's descriptor.
    EXPECT_EQ(found, 1);
    report.reset();
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace caserun
