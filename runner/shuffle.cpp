/*
 * Settles the seed and derives the order from it and the case names. Each draw hashes the previous
 * state with the names' hash, so the whole order follows from the seed and the incoming list.
 */
#include "runner/shuffle.h"

#include <chrono>
#include <string>
#include <utility>

#include "runner/abort_report.h"
#include "runner/siphash.h"

namespace caserun {
namespace {

// Shifts make the bytes the same on any machine: 258 gives 2, 1 and six zeros.
void append_le(std::string& bytes, std::uint64_t value) {
    for (int i = 0; i < 8; ++i)
        bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The count and the marks around each name keep boundaries apart: "ab", "c" and "a", "bc" give
// different bytes.
std::uint64_t names_hash(std::span<const CaseDescriptor> cases) {
    std::string bytes;
    append_le(bytes, cases.size());
    for (const CaseDescriptor& descriptor : cases) {
        append_le(bytes, 2);
        bytes.append(descriptor.name);
        bytes.push_back(static_cast<char>(0xFF));
        append_le(bytes, 0);
    }
    return siphash_1_3(bytes);
}

}  // namespace

std::optional<std::uint64_t> run_shuffle_seed(const RunConfig& config) {
    if (config.shuffle_seed)
        return config.shuffle_seed;
    if (!config.shuffle)
        return std::nullopt;
    const auto since_epoch = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    if (since_epoch.count() < 0) {
        fatal_runner_abort("Failed to get system time: the clock reads " +
                           std::to_string(-since_epoch.count()) +
                           " ns before 1970-01-01T00:00:00Z");
    }
    return static_cast<std::uint64_t>(since_epoch.count());
}

void shuffle_cases(std::uint64_t seed, std::span<CaseDescriptor> cases) {
    // Taken before the first swap, since it depends on the order of the names.
    const std::uint64_t names = names_hash(cases);
    const std::size_t count = cases.size();
    std::uint64_t state = seed;
    for (std::size_t i = 0; i < count; ++i) {
        std::string bytes;
        append_le(bytes, state);
        append_le(bytes, names);
        state = siphash_1_3(bytes);
        // The draw stays between i and the last index: with five cases, i = 3 and state 7, 7 % 2 =
        // 1 gives j = 4.
        const std::size_t j = i + static_cast<std::size_t>(state % (count - i));
        std::swap(cases[i], cases[j]);
    }
}

}  // namespace caserun
