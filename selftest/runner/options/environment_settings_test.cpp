// The messages that stop a run when an environment setting is malformed.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "runner/options/environment_settings.h"
#include "selftest/support/scoped_env.h"

namespace caserun {
namespace {

// Folds both outcomes into one string, so a single expected column covers accepted and refused
// values. The "stop: " prefix keeps an error from passing as a value. Counts are printed in
// nanoseconds: "500,2000" is read as milliseconds and gives "500000000ns,2000000000ns".
std::string describe(const Result<TimeThreshold, std::string>& parsed) {
    if (!parsed)
        return "stop: " + parsed.error();
    return std::to_string(parsed.value().warn.count()) + "ns," +
           std::to_string(parsed.value().critical.count()) + "ns";
}

// The value is split at the first comma alone, so "1,2,3" becomes "1" and "2,3", and the second
// part is refused. The left part is checked first: "a,b" complains about a. Blanks are not
// trimmed, and equal bounds such as "+0,+0" pass because warn may equal critical.
TEST(TimeThreshold, ValuesAndTheMessagesOfMalformedOnes) {
    const struct {
        std::string_view value;
        std::string expected;
    } rows[] = {
        {"500,2000", "500000000ns,2000000000ns"},
        {"+0,+0", "0ns,0ns"},
        {"7",
         "stop: Duration variable CASERUN_INTEGRATION_TIME expected to have 2 numbers "
         "separated by comma, but got 7"},
        {"",
         "stop: Duration variable CASERUN_INTEGRATION_TIME expected to have 2 numbers "
         "separated by comma, but got "},
        {"a,b",
         "stop: Duration value in variable CASERUN_INTEGRATION_TIME is expected to be a "
         "number, but got a"},
        {"1,b",
         "stop: Duration value in variable CASERUN_INTEGRATION_TIME is expected to be a "
         "number, but got b"},
        {"1,2,3",
         "stop: Duration value in variable CASERUN_INTEGRATION_TIME is expected to be a "
         "number, but got 2,3"},
        {",5",
         "stop: Duration value in variable CASERUN_INTEGRATION_TIME is expected to be a "
         "number, but got "},
        {" 1,5",
         "stop: Duration value in variable CASERUN_INTEGRATION_TIME is expected to be a "
         "number, but got  1"},
        {"2001,2000",
         "stop: Test execution warn time should be less or equal to the critical time"},
    };
    for (const auto& row : rows) {
        // The value is passed in directly; the variable name matters here for the wording of the
        // messages.
        EXPECT_EQ(describe(parse_time_threshold("CASERUN_INTEGRATION_TIME", row.value)),
                  row.expected)
            << row.value;
    }
}

// Doctest is set first and is malformed too, yet the integration error is the one returned, so the
// order of the kinds decides and not the order of setting.
TEST(TimeLimitsFromEnvironment, TheFirstMalformedVariableInKindOrderStopsTheRun) {
    testing::ParserEnvironment environment;
    environment.set("CASERUN_DOCTEST_TIME", "x");
    environment.set("CASERUN_INTEGRATION_TIME", "9,1");
    Result<TimeLimits, std::string> limits = time_limits_from_environment(false);
    ASSERT_FALSE(limits.ok());
    EXPECT_EQ(limits.error(),
              "Test execution warn time should be less or equal to the critical time");

    // A malformed unit value now hides the integration error, which puts unit ahead of
    // integration, and integration ahead of doctest.
    environment.set("CASERUN_UNIT_TIME", "5");
    limits = time_limits_from_environment(false);
    ASSERT_FALSE(limits.ok());
    EXPECT_EQ(limits.error(),
              "Duration variable CASERUN_UNIT_TIME expected to have 2 numbers separated by comma, "
              "but got 5");
}

// The last row is 2^64, one more than a 64-bit seed can hold, and must be refused rather than
// wrapped to 0. An empty value is an error as well, not an absent seed.
TEST(ShuffleSeedFromEnvironment, AValueThatIsNotADecimalNumberStopsTheRun) {
    testing::ParserEnvironment environment;
    const struct {
        std::string value;
        std::string expected;
    } rows[] = {
        {"-1", "CASERUN_SHUFFLE_SEED is `-1`, should be a number."},
        {"", "CASERUN_SHUFFLE_SEED is ``, should be a number."},
        {"18446744073709551616",
         "CASERUN_SHUFFLE_SEED is `18446744073709551616`, should be a number."},
    };
    for (const auto& row : rows) {
        environment.set("CASERUN_SHUFFLE_SEED", row.value);
        const Result<std::optional<std::uint64_t>, std::string> seed =
            shuffle_seed_from_environment();
        // Reading the error needs a failed result, so an accepted value ends the test here.
        ASSERT_FALSE(seed.ok()) << row.value;
        EXPECT_EQ(seed.error(), row.expected);
    }
}

}  // namespace
}  // namespace caserun
