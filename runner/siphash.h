#pragma once
// SipHash, the keyed 64-bit hash of Aumasson and Bernstein, with selectable round counts.

#include <cstdint>
#include <string_view>

namespace caserun {

/// The 128-bit key as two little-endian halves.
struct SipKey {
    std::uint64_t k0 = 0;
    std::uint64_t k1 = 0;
};

/// SipHash-c-d of `bytes`: `compression_rounds` rounds per message word, `finalization_rounds`
/// at the end (SipHash-2-4 is 2 and 4).
std::uint64_t siphash(std::string_view bytes, SipKey key, int compression_rounds,
                      int finalization_rounds);

/// SipHash-1-3 with the all-zero key: the hash that orders shuffled runs.
std::uint64_t siphash_1_3(std::string_view bytes);

}  // namespace caserun
