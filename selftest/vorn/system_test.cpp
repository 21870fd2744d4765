// The store append, in-process: every record starts on a line of its own, and alarms stored at
// the same time from many threads all arrive whole.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "selftest/vorn/vorn_fixture.h"
#include "vorn/alarm_store.h"
#include "vorn/command_dispatch.h"
#include "vorn/system.h"

namespace vorn::testing {
namespace {

constexpr int thread_count = 8;
constexpr int alarms_per_thread = 25;

// Long enough that a write split in two would show up as a torn line.
std::string body_for(const std::string& id) {
    return id + ":" + std::string(3000, 'x') + ":end";
}

TEST(ConcurrentAppend, FromManyThreadsLosesAndTearsNothing) {
    const ScratchHome home;
    const FakeWorld world = FakeWorld::for_home(home);
    std::vector<std::thread> threads;
    std::vector<int> failures(thread_count, 0);
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < alarms_per_thread; ++i) {
                const std::string id = "t" + std::to_string(t) + "-" + std::to_string(i);
                const ToolOutcome outcome =
                    run_vorn({"new-alarm", id, "+1h", "--", body_for(id)}, world.context());
                failures[t] += outcome.exit_code != 0 ? 1 : 0;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures, std::vector<int>(thread_count, 0));

    std::set<std::string> ids;
    for (const std::string& line : lines_of(home.stored())) {
        const std::optional<AlarmRecord> record = parse_alarm_record(line);
        ASSERT_TRUE(record.has_value()) << line.substr(0, 80);
        EXPECT_EQ(record->body, body_for(record->id));
        ids.insert(record->id);
    }
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(thread_count * alarms_per_thread));
    EXPECT_EQ(lines_of(home.stored()).size(), ids.size());
}

// A store whose last line was cut short (by an older crash, say) must not swallow the next
// record: the tool starts it on a line of its own, so only the torn line is lost.
TEST(StoreAppend, StartsTheRecordOnALineOfItsOwnAfterATornLine) {
    const ScratchHome home;
    const std::string torn = "{\"id\":\"torn\",\"due\":\"2026-12";
    ASSERT_TRUE(caserun::write_file(home.store(), torn).ok());
    const FakeWorld world = FakeWorld::for_home(home);
    const ToolOutcome stored =
        run_vorn({"new-alarm", "after", "+1h", "--", "kept"}, world.context());
    EXPECT_EQ(stored.exit_code, 0) << stored.standard_error;
    EXPECT_EQ(home.stored(), torn +
                                 "\n{\"id\":\"after\",\"due\":\"2026-12-20T11:00:00Z\",\"body\":"
                                 "\"kept\",\"created\":\"2026-12-20T10:00:00Z\"}\n");
    const ToolOutcome listed = run_vorn({"list-alarms"}, world.context());
    EXPECT_EQ(listed.standard_output, "after  2026-12-20T11:00:00Z  kept\n");
    EXPECT_EQ(listed.standard_error,
              "vorn list-alarms: line 1 of \"" + home.store() + "\" is not an alarm record\n");
}

TEST(StoreAppend, AddsALineEndOnlyWhereTheFileLacksOne) {
    const ScratchHome home;
    const std::string file = home.join("lines.txt");
    ASSERT_TRUE(append_line(file, "one\n").ok());
    EXPECT_EQ(file_content(file).value_or("<missing>"), "one\n");
    ASSERT_TRUE(append_line(file, "two\n").ok());
    EXPECT_EQ(file_content(file).value_or("<missing>"), "one\ntwo\n");
    ASSERT_TRUE(caserun::write_file(file, "").ok());
    ASSERT_TRUE(append_line(file, "three\n").ok());
    EXPECT_EQ(file_content(file).value_or("<missing>"), "three\n");
    ASSERT_TRUE(caserun::write_file(file, "torn").ok());
    ASSERT_TRUE(append_line(file, "four\n").ok());
    EXPECT_EQ(file_content(file).value_or("<missing>"), "torn\nfour\n");
    ASSERT_TRUE(caserun::write_file(file, "crlf\r\n").ok());
    ASSERT_TRUE(append_line(file, "five\n").ok());
    EXPECT_EQ(file_content(file).value_or("<missing>"), "crlf\r\nfive\n");
}

}  // namespace
}  // namespace vorn::testing
