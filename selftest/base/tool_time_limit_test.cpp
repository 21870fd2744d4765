// The bound of a tool run that the runner derives from its own setting and the engine's.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/tool_time_limit.h"

namespace caserun {
namespace {

using std::chrono::nanoseconds;

// With no setting of its own, a run gets nine tenths of the engine's timeout divided by the
// rounds, the cases over the workers rounded up. A zero setting lifts the bound even when the
// engine has a timeout.
TEST(ToolTimeBound, OwnSettingElseTheEngineTimeoutSharedByRounds) {
    const auto s = [](std::int64_t seconds) { return nanoseconds(seconds * 1'000'000'000); };
    struct Row {
        std::optional<nanoseconds> tool;
        std::optional<nanoseconds> engine;
        std::size_t cases;
        std::size_t workers;
        std::optional<nanoseconds> bound;
    };
    // For 300 s, 4 cases on 3 workers need 2 rounds, so 270 / 2 = 135 s; 50 on 8 need 7. Zero
    // cases or workers count as one. A 1 ns timeout still gives 1 ns, not zero, and the largest
    // one must not overflow when multiplied by nine.
    const std::vector<Row> table = {
        {std::nullopt, std::nullopt, 3, 1, std::nullopt},
        {s(5), std::nullopt, 3, 1, s(5)},
        {s(5), s(300), 3, 1, s(5)},
        {nanoseconds(0), s(300), 3, 1, std::nullopt},
        {std::nullopt, s(300), 3, 1, s(90)},
        {std::nullopt, s(300), 3, 3, s(270)},
        {std::nullopt, s(300), 3, 8, s(270)},
        {std::nullopt, s(300), 4, 3, s(135)},
        {std::nullopt, s(300), 50, 8, nanoseconds(270'000'000'000 / 7)},
        {std::nullopt, s(300), 0, 4, s(270)},
        {std::nullopt, s(300), 3, 0, s(90)},
        {std::nullopt, nanoseconds(0), 3, 1, std::nullopt},
        {std::nullopt, nanoseconds(1), 3, 1, nanoseconds(1)},
        {std::nullopt, nanoseconds::max(), 1, 1,
         nanoseconds(nanoseconds::max().count() / 10 * 9 +
                     nanoseconds::max().count() % 10 * 9 / 10)},
    };
    for (std::size_t row = 0; row < table.size(); ++row) {
        const Row& r = table[row];
        EXPECT_EQ(tool_time_bound(r.tool, r.engine, r.cases, r.workers), r.bound) << "row " << row;
    }
}

}  // namespace
}  // namespace caserun
