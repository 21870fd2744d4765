// The store append, in-process: alarms stored at the same time from many threads all arrive
// whole.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "vorn/alarm_store.h"
#include "vorn/command_dispatch.h"
#include "vorn_fixture.h"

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

}  // namespace
}  // namespace vorn::testing
