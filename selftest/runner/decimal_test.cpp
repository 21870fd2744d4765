// Seconds as the engine's time-out variables give them.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runner/decimal.h"

namespace caserun {
namespace {

using std::chrono::nanoseconds;

TEST(ParseSeconds, AcceptsDecimalSeconds) {
    // Digits after the ninth decimal are cut, not rounded, so 1.0000000019 ends in 001, and a
    // value too large for nanoseconds becomes the maximum. One side of the point may be empty, but
    // not both.
    const std::vector<std::pair<std::string, std::optional<nanoseconds>>> table = {
        {"0", nanoseconds(0)},
        {"12", nanoseconds(12'000'000'000)},
        {"0.5", nanoseconds(500'000'000)},
        {".25", nanoseconds(250'000'000)},
        {"3.", nanoseconds(3'000'000'000)},
        {"1.000000001", nanoseconds(1'000'000'001)},
        {"1.0000000019", nanoseconds(1'000'000'001)},
        {"99999999999999999999", nanoseconds::max()},
        {"", std::nullopt},
        {".", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"1e3", std::nullopt},
        {" 1", std::nullopt},
        {"1.5.", std::nullopt},
    };
    // Comparing optionals keeps a valid zero apart from refused text, which gives nullopt.
    for (const auto& [text, expected] : table)
        EXPECT_EQ(parse_seconds(text), expected) << text;
}

}  // namespace
}  // namespace caserun
