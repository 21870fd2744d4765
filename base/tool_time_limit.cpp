/*
 * Holds the process-wide bound in one atomic integer and, apart from that, computes what a bound
 * should be. `tool_time_bound` neither reads nor changes the stored value; its result has to be
 * passed to `set_tool_time_limit` before `tool_time_limit` can return it.
 */
#include "base/tool_time_limit.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace caserun {

namespace {

// Nanoseconds, or -1 for no bound; read by every case thread, written before the run starts.
std::atomic<std::int64_t> limit_nanoseconds{-1};

}  // namespace

void set_tool_time_limit(std::optional<std::chrono::nanoseconds> limit) {
    // A zero is stored as a bound of zero; only `tool_time_bound` reads zero as no bound.
    limit_nanoseconds.store(limit ? static_cast<std::int64_t>(limit->count()) : -1);
}

std::optional<std::chrono::nanoseconds> tool_time_limit() {
    const std::int64_t value = limit_nanoseconds.load();
    if (value < 0)
        return std::nullopt;
    return std::chrono::nanoseconds(value);
}

std::optional<std::chrono::nanoseconds> tool_time_bound(
    std::optional<std::chrono::nanoseconds> tool_timeout,
    std::optional<std::chrono::nanoseconds> engine_timeout, std::size_t cases,
    std::size_t workers) {
    if (tool_timeout) {
        if (tool_timeout->count() == 0)
            return std::nullopt;
        return tool_timeout;
    }
    if (!engine_timeout || engine_timeout->count() == 0)
        return std::nullopt;
    const std::uint64_t lanes = std::max<std::size_t>(workers, 1);
    // 10 cases on 4 workers make (10 + 3) / 4 = 3 rounds. At least 1, so that no cases do not lead
    // to a division by zero.
    const std::uint64_t rounds = std::max<std::uint64_t>((cases + lanes - 1) / lanes, 1);
    // Nine tenths without overflow, even for a saturated value.
    const std::int64_t total = engine_timeout->count();
    // 25 gives 18 + 4 = 22.
    const std::int64_t safe = total / 10 * 9 + total % 10 * 9 / 10;
    // 100 s for those 3 rounds gives 90 / 3 = 30 s each; the floor of 1 ns keeps a tiny share from
    // becoming zero.
    return std::chrono::nanoseconds(
        std::max<std::int64_t>(safe / static_cast<std::int64_t>(rounds), 1));
}

}  // namespace caserun
