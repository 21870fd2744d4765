#pragma once
// The seeded order of a shuffled run: the same seed and the same names give the same order.

#include <cstdint>
#include <optional>
#include <span>

#include "runner/case_descriptor.h"
#include "runner/run_config.h"

namespace caserun {

/// `shuffle_seed` if set; else, with `shuffle`, the wall clock's nanoseconds since
/// 1970-01-01T00:00:00Z modulo 2^64; else none. Stops the runner when the clock reads earlier.
std::optional<std::uint64_t> run_shuffle_seed(const RunConfig& config);

/// Reorders `cases` by `seed`: a Fisher-Yates pass whose draws chain SipHash-1-3 over the seed
/// and a hash of the names in their current order.
void shuffle_cases(std::uint64_t seed, std::span<CaseDescriptor> cases);

}  // namespace caserun
