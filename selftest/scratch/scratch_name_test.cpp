// Scratch names: their form, the spread of their characters, the reseed before the fourth
// attempt, and seeds that differ between threads.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "scratch/scratch_name.h"

namespace caserun {
namespace {

// The length is tested first, so exactly six characters remain from index 4 on. ".tmpOUTER1"
// passes, while ".tmpOUTER" fails with its nine.
bool has_scratch_form(const std::string& name) {
    if (name.size() != 10 || name.compare(0, 4, ".tmp") != 0)
        return false;
    return name.find_first_not_of(scratch_name_alphabet, 4) == std::string::npos;
}

TEST(ScratchName, IsTmpAndSixCharactersOfTheAlphabet) {
    // A fixed seed makes each run check the same thousand names.
    NameGenerator generator(12345);
    for (int i = 0; i < 1000; ++i) {
        const std::string name = generator.next_name();
        ASSERT_TRUE(has_scratch_form(name)) << name;
    }
}

// A byte taken modulo 62 without throwing away 248..255 would make the first eight
// characters a quarter more likely than the rest.
TEST(ScratchName, CharactersAreEquallyLikely) {
    std::array<int, 62> counts{};
    NameGenerator generator(0x5eed);
    constexpr int names = 100000;
    for (int i = 0; i < names; ++i) {
        const std::string name = generator.next_name();
        for (std::size_t at = 4; at < name.size(); ++at) {
            // The position in the alphabet is the index of the counter, so this relies on names
            // having the form that the test above checks.
            ++counts[scratch_name_alphabet.find(name[at])];
        }
    }
    // About 9677 per character, with 484 allowed either way. Under the modulo bias the first eight
    // would reach 600000 * 5 / 256, about 11719, far outside that range.
    const double expected = names * 6.0 / 62.0;
    for (std::size_t c = 0; c < counts.size(); ++c) {
        EXPECT_NEAR(counts[c], expected, expected * 0.05)
            << "character " << scratch_name_alphabet[c];
    }
}

TEST(ScratchName, SameSeedSameNamesOtherSeedOtherNames) {
    NameGenerator first(7), again(7), other(8);
    const std::string name = first.next_name();
    EXPECT_EQ(name, again.next_name());
    EXPECT_NE(name, other.next_name());
    // A second draw from the same generator differs, so drawing a name moves its state on.
    EXPECT_NE(name, first.next_name());
}

struct ReseedCase {
    const char* label;
    // Empty stands for a reseed source that has no seed to give.
    std::optional<std::uint64_t> delivered;
};

// GoogleTest finds this by its name and namespace and prints the label in failure messages instead
// of raw bytes.
void PrintTo(const ReseedCase& value, std::ostream* out) {
    *out << value.label;
}

class ScratchNameReseed : public ::testing::TestWithParam<ReseedCase> {};

// Attempts 0 to 2 come from the call's seed; attempt 3 and later from the cryptographic seed
// when it is delivered, else the first generator simply goes on.
TEST_P(ScratchNameReseed, HappensOnceBeforeTheFourthAttempt) {
    int requests = 0;
    int requested_at = -1;
    // Declared before the lambda, which reads it by reference to note the attempt during which the
    // seed was requested.
    std::uint32_t attempt = 0;
    ScratchNameSequence sequence(41, [&]() -> std::optional<std::uint64_t> {
        ++requests;
        requested_at = static_cast<int>(attempt);
        return GetParam().delivered;
    });
    NameGenerator call_seed(41);
    // The 0 is a mere filler: with no seed delivered, `later` refers to the other generator and
    // this one is never drawn from.
    NameGenerator reseeded(GetParam().delivered.value_or(0));
    // It has to be a reference: without a seed, attempt 3 must continue after the three names
    // already drawn, while a copy made here would start again at the first.
    NameGenerator& later = GetParam().delivered ? reseeded : call_seed;
    for (; attempt < 6; ++attempt) {
        NameGenerator& expected = attempt < 3 ? call_seed : later;
        EXPECT_EQ(sequence.name_for_attempt(attempt), expected.next_name())
            << "attempt " << attempt;
    }
    // One request even when it came back empty: attempts 4 and 5 do not ask again.
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(requested_at, 3);
}

INSTANTIATE_TEST_SUITE_P(Sources, ScratchNameReseed,
                         ::testing::Values(ReseedCase{"delivered", 0xfeedface},
                                           ReseedCase{"missing", std::nullopt}),
                         [](const auto& param_info) {
                             // The label becomes part of the test's name, so it must be unique and
                             // made of letters and digits.
                             return std::string(param_info.param.label);
                         });

TEST(ScratchName, ThreadsAndSuccessiveCallsGetDifferentSeeds) {
    const std::uint64_t first = per_thread_seed();
    const std::uint64_t second = per_thread_seed();
    // Starting from `first` means that a thread which never stored its seed would fail the
    // comparison below.
    std::uint64_t other_thread = first;
    std::thread([&] { other_thread = per_thread_seed(); }).join();
    EXPECT_NE(first, second);
    EXPECT_NE(first, other_thread);
    EXPECT_NE(second, other_thread);
}

TEST(ScratchName, ScopedSourceReplacesTheNamesOnThisThreadOnly) {
    const ScopedScratchNameSource outer([](std::uint32_t) { return std::string(".tmpOUTER1"); });
    {
        const ScopedScratchNameSource inner(
            [](std::uint32_t) { return std::string(".tmpINNER1"); });
        EXPECT_EQ(scratch_names_for_call()(0), ".tmpINNER1");
        std::string elsewhere;
        // The new thread sees neither source and falls back to generated names. It is joined
        // before its result is read.
        std::thread([&] { elsewhere = scratch_names_for_call()(0); }).join();
        EXPECT_TRUE(has_scratch_form(elsewhere)) << elsewhere;
        EXPECT_NE(elsewhere, ".tmpINNER1");
        EXPECT_NE(elsewhere, ".tmpOUTER1");
    }
    // The end of the inner source brings back the outer one, so sources have to end in the reverse
    // order of their making.
    EXPECT_EQ(scratch_names_for_call()(0), ".tmpOUTER1");
}

}  // namespace
}  // namespace caserun
