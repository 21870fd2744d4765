/*
 * Checks how a duration is turned into seconds with a fixed number of decimals. A table pairs
 * nanosecond durations and digit counts with the exact text, and one loop passes them to
 * fixed_seconds_text.
 */
#include "runner/report/duration_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace caserun {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

struct SecondsCase {
    nanoseconds duration;
    int decimals;
    std::string expected;
};

// Digits past the last shown one are dropped, not rounded: 539'999'999 ns with 2 decimals stays
// "0.53s", and 1.9 s with 0 decimals gives "1s" without a point. A tiny negative duration shows no
// minus sign.
TEST(SecondsText, CutsAfterTheLastShownDigit) {
    const SecondsCase cases[] = {
        {nanoseconds(0), 2, "0.00s"},
        {milliseconds(534), 2, "0.53s"},
        {milliseconds(535), 2, "0.53s"},
        {nanoseconds(539'999'999), 2, "0.53s"},
        {milliseconds(540), 2, "0.54s"},
        {nanoseconds(9'999'999'999), 2, "9.99s"},
        {seconds(61) + milliseconds(250), 2, "61.25s"},
        {milliseconds(12), 3, "0.012s"},
        {nanoseconds(12'999'999), 3, "0.012s"},
        // Just under a one-second threshold never shows as the threshold itself.
        {nanoseconds(999'999'999), 3, "0.999s"},
        {seconds(1), 3, "1.000s"},
        {nanoseconds(999'999), 3, "0.000s"},
        {seconds(3600), 3, "3600.000s"},
        {nanoseconds(1'000'000'007), 9, "1.000000007s"},
        {nanoseconds(1'900'000'000), 0, "1s"},
        {nanoseconds(-5), 2, "0.00s"},
    };
    for (const SecondsCase& c : cases) {
        EXPECT_EQ(fixed_seconds_text(c.duration, c.decimals), c.expected)
            << c.duration.count() << " ns with " << c.decimals << " decimals";
    }
}

}  // namespace
}  // namespace caserun
