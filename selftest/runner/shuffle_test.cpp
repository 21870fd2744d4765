// Seeded shuffling: fixed orders for fixed seeds (computed with an independent implementation),
// and the properties a printed seed relies on.

#include "runner/shuffle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace caserun {
namespace {

// Gives each descriptor a name and leaves its other fields at their defaults; the order of the
// names is kept.
std::vector<CaseDescriptor> cases_named(const std::vector<std::string_view>& names) {
    std::vector<CaseDescriptor> cases;
    for (const std::string_view name : names) {
        CaseDescriptor descriptor;
        descriptor.name = name;
        cases.push_back(descriptor);
    }
    return cases;
}

std::vector<std::string_view> names_of(const std::vector<CaseDescriptor>& cases) {
    std::vector<std::string_view> names;
    for (const CaseDescriptor& descriptor : cases)
        names.push_back(descriptor.name);
    return names;
}

// Runs a whole shuffle from names to names. The returned views outlive the local descriptors, so
// this relies on the names referring to the caller's literals.
std::vector<std::string_view> shuffled(std::uint64_t seed,
                                       const std::vector<std::string_view>& names) {
    std::vector<CaseDescriptor> cases = cases_named(names);
    // Shuffles in place, but on a fresh list, so the caller's names keep their order and can be
    // used again with the next seed.
    shuffle_cases(seed, cases);
    return names_of(cases);
}

using Names = std::vector<std::string_view>;

// The seeds include both ends of the 64-bit range, 0 and 18446744073709551615, so a seed narrowed
// on its way to the generator would show.
TEST(ShuffleCases, FixedSeedsGiveFixedOrders) {
    const Names five = {"alpha", "bravo", "charlie", "delta", "echo"};
    const struct {
        std::uint64_t seed;
        Names order;
    } expected[] = {
        {0, {"delta", "echo", "charlie", "alpha", "bravo"}},
        {1, {"echo", "delta", "alpha", "charlie", "bravo"}},
        {42, {"echo", "alpha", "bravo", "charlie", "delta"}},
        {18446744073709551615ULL, {"echo", "bravo", "charlie", "alpha", "delta"}},
    };
    for (const auto& row : expected) {
        EXPECT_EQ(shuffled(row.seed, five), row.order) << "seed " << row.seed;
    }
}

TEST(ShuffleCases, OrderDependsOnTheNamesInTheirCurrentOrder) {
    // The names' hash is taken over the order the cases arrive in.
    EXPECT_EQ(
        shuffled(7, {"fails_with_message", "passes", "prints_then_fails", "prints_then_passes"}),
        (Names{"fails_with_message", "passes", "prints_then_fails", "prints_then_passes"}));
    // Seed 0 swaps just the last two names, while seed 7 above gives back the order it was given.
    // An unchanged order is a legitimate result of a shuffle.
    EXPECT_EQ(
        shuffled(0, {"fails_with_message", "passes", "prints_then_fails", "prints_then_passes"}),
        (Names{"fails_with_message", "passes", "prints_then_passes", "prints_then_fails"}));
}

// Lists with nothing to exchange must come back unchanged, and the empty one must not cause an
// index below zero.
TEST(ShuffleCases, OneOrNoCaseStaysAsItIs) {
    EXPECT_EQ(shuffled(5, {"only"}), (Names{"only"}));
    EXPECT_EQ(shuffled(5, {}), Names{});
}

TEST(RunShuffleSeed, ExplicitSeedWinsAndNoShuffleMeansNoSeed) {
    RunConfig config;
    // Shuffling is off by default, and the missing seed is how the caller learns that.
    EXPECT_EQ(run_shuffle_seed(config), std::nullopt);
    config.shuffle = true;
    // Zero is a real seed. Code that took it for "not set" would return a clock value here.
    config.shuffle_seed = 0;
    EXPECT_EQ(run_shuffle_seed(config), std::optional<std::uint64_t>(0));
}

TEST(RunShuffleSeed, ClockSeedIsNanosecondsSinceTheEpoch) {
    RunConfig config;
    config.shuffle = true;
    // Readings taken before and after the call bracket the seed. The bounds are inclusive because
    // the clock may not advance between two readings.
    const auto before = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    const std::optional<std::uint64_t> seed = run_shuffle_seed(config);
    const auto after = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    // Stops the test here if there is no seed, since dereferencing an empty optional below would
    // be undefined.
    ASSERT_TRUE(seed.has_value());
    EXPECT_GE(*seed, static_cast<std::uint64_t>(before.count()));
    EXPECT_LE(*seed, static_cast<std::uint64_t>(after.count()));
}

}  // namespace
}  // namespace caserun
