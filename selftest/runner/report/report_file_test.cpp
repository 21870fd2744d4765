// Report files of a run that an interrupt ends: what was committed stays under its name, and
// nothing is left of a file still being written. The discarding holds the report files' lock
// for good, as the process ends right after it, so it runs in a child of the test.

#include "runner/report/report_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace caserun {
namespace {

namespace fs = std::filesystem;

// In the child: one file committed before the interrupt, one still open. Exits with 0 when the
// directory then holds exactly the committed file with its bytes. The child makes the
// directory and removes it: a death test of the thread-safe style runs the test anew in a
// process of its own, which names a directory of its own.
[[noreturn]] void discard_in_child(const fs::path& directory) {
    fs::create_directories(directory);
    std::unique_ptr<ReportFile> done =
        ReportFile::create((directory / "done.xml").string()).value();
    std::unique_ptr<ReportFile> open =
        ReportFile::create((directory / "open.xml").string()).value();
    const bool written =
        done->write("<done/>").ok() && done->commit().ok() && open->write("<cut off").ok();
    ReportFile::discard_all_unfinished();
    // What is left, shown on standard error when it is not the one committed file.
    std::string left;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory))
        left += entry.path().filename().string() + " " + std::to_string(entry.file_size()) + "\n";
    const bool only_done = left == "done.xml 7\n";
    if (!written || !only_done)
        std::fprintf(stderr, "written: %d\nleft:\n%s", written ? 1 : 0, left.c_str());
    std::error_code not_removed;
    fs::remove_all(directory, not_removed);
    if (not_removed)
        std::fprintf(stderr, "not removed: %s\n", not_removed.message().c_str());
    std::_Exit(written && only_done && !not_removed ? 0 : 1);
}

TEST(ReportFileDeathTest, AnInterruptLeavesOnlyTheCommittedFiles) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const fs::path directory =
        fs::temp_directory_path() /
        ("report-files-" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    EXPECT_EXIT(discard_in_child(directory), ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(fs::exists(directory));
}

}  // namespace
}  // namespace caserun
