#include "base/tool_time_limit.h"

#include <atomic>
#include <cstdint>

namespace caserun {

namespace {

// Nanoseconds, or -1 for no bound; read by every case thread, written before the run starts.
std::atomic<std::int64_t> limit_nanoseconds{-1};

}  // namespace

void set_tool_time_limit(std::optional<std::chrono::nanoseconds> limit) {
    limit_nanoseconds.store(limit ? static_cast<std::int64_t>(limit->count()) : -1);
}

std::optional<std::chrono::nanoseconds> tool_time_limit() {
    const std::int64_t value = limit_nanoseconds.load();
    if (value < 0)
        return std::nullopt;
    return std::chrono::nanoseconds(value);
}

}  // namespace caserun
