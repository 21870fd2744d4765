#include "runner/report/log_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runner/report/report.h"
#include "selftest/runner/report/report_test_cases.h"

namespace caserun {
namespace {

using std::chrono::milliseconds;
using namespace caserun::testing;

// A directory of its own per test, removed afterwards.
class LogFileTest : public ::testing::Test {
  protected:
    // Combines the test's name with a clock reading, so repeated runs do not meet each other's
    // leftovers.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               ("caserun-log-" + std::string(info->name()) + "-" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        // The error_code overload keeps a failed removal from throwing out of the teardown.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::string path(const char* name) const { return (dir_ / name).string(); }

    // Reads in binary so that line ends are compared byte for byte. A file that cannot be opened
    // also gives an empty string.
    static std::string contents(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static void write_text(const std::string& file, const std::string& text) {
        // The stream is a temporary, destroyed at the end of the statement, so the text is flushed
        // and the file closed before the caller goes on.
        std::ofstream(file, std::ios::binary) << text;
    }

    std::filesystem::path dir_;
};

TEST_F(LogFileTest, RunWritesOneLinePerResultBeforeTheConsole) {
    RunConfig config = plain_config();
    config.logfile = path("run.log");
    config.time_limits = TimeLimits{};
    // The new log ends up longer than this text, so plain overwriting would hide it by the end;
    // the check right after creation is what shows that the file is emptied up front.
    write_text(*config.logfile, "older and longer contents of an earlier run\n");
    std::string record;
    {
        // The inner scope destroys the report before the finished log is read.
        auto report = make_report(config, 2, record);
        ASSERT_TRUE(report);
        EXPECT_EQ(contents(*config.logfile), "");
        ASSERT_TRUE(report->run_start(5, std::nullopt));
        ASSERT_TRUE(report->case_result(completed(case_alpha, CaseResult::Kind::ok, "out", "",
                                                  std::chrono::nanoseconds(12'345'678))));
        ASSERT_TRUE(report->case_result(completed(case_beta, CaseResult::Kind::failed, "out")));
        ASSERT_TRUE(report->case_result(completed(case_gamma, CaseResult::Kind::failed_with_message,
                                                  "", "panicked after reporting success")));
        ASSERT_TRUE(report->case_result(completed(case_skipped, CaseResult::Kind::ignored)));
        ASSERT_TRUE(report->case_result(
            completed(case_unit, CaseResult::Kind::failed_time_limit, "", "", milliseconds(1500))));
        ASSERT_TRUE(report->run_finish(milliseconds(3)));
    }
    // Each line has the result text, then the name, then the time if the case has one: 12'345'678
    // ns gives <0.012s>. Captured output stays out of the log, and run_finish adds no line of its
    // own.
    EXPECT_EQ(contents(*config.logfile),
              "ok alpha <0.012s>\n"
              "failed beta\n"
              "failed: panicked after reporting success gamma\n"
              "ignored skipped\n"
              "failed (time limit exceeded) unit_case <1.500s>\n");
}

TEST_F(LogFileTest, ListingWritesOneLinePerEntry) {
    RunConfig config = plain_config(OutputFormat::terse);
    config.logfile = path("list.log");
    write_text(*config.logfile, "stale\nstale\nstale\n");
    std::string record;
    auto listed = list_selected_cases(config, std::vector<CaseDescriptor>{case_alpha, case_skipped},
                                      std::make_unique<RecordingWriter>(record));
    ASSERT_TRUE(listed);
    EXPECT_EQ(record, "alpha: test\nskipped: test\n");
    // The log puts the kind before the name, the reverse of the console's order.
    EXPECT_EQ(contents(*config.logfile), "test alpha\ntest skipped\n");

    // The same log path is used again, so an empty selection must cut the entries of the first
    // listing down to nothing.
    auto empty = list_selected_cases(config, {}, std::make_unique<RecordingWriter>(record));
    ASSERT_TRUE(empty);
    EXPECT_EQ(contents(*config.logfile), "");
}

TEST_F(LogFileTest, FileThatCannotBeCreatedStopsBeforeAnyReportText) {
    RunConfig config = plain_config();
    config.logfile = path("missing-directory/run.log");
    std::string record;
    // Calls create directly because make_report would record a test failure for the error expected
    // here.
    auto report = RunReport::create(config, 1, std::make_unique<RecordingWriter>(record));
    ASSERT_FALSE(report);
    EXPECT_EQ(report.error().kind(), ErrorKind::NotFound);

    auto listed = list_selected_cases(config, std::vector<CaseDescriptor>{case_alpha},
                                      std::make_unique<RecordingWriter>(record));
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error().kind(), ErrorKind::NotFound);
    // Both calls share the record, so this one check shows that neither wrote anything before the
    // log was opened.
    EXPECT_EQ(record, "");
}

// The message appears only for failed_with_message; a time limit failure has fixed wording of its
// own.
TEST(LogResultText, NamesEveryResultKind) {
    EXPECT_EQ(log_result_text(CaseResult{CaseResult::Kind::ok, ""}), "ok");
    EXPECT_EQ(log_result_text(CaseResult{CaseResult::Kind::failed, ""}), "failed");
    EXPECT_EQ(log_result_text(CaseResult{CaseResult::Kind::failed_with_message, "why"}),
              "failed: why");
    EXPECT_EQ(log_result_text(CaseResult{CaseResult::Kind::ignored, ""}), "ignored");
    EXPECT_EQ(log_result_text(CaseResult{CaseResult::Kind::failed_time_limit, ""}),
              "failed (time limit exceeded)");
}

}  // namespace
}  // namespace caserun
