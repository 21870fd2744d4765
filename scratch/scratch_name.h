#pragma once
// Names of scratch directories: ".tmp" followed by six characters drawn at random.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace caserun {

/// The 62 characters a scratch name draws from.
inline constexpr std::string_view scratch_name_alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

/// A fast 64-bit pseudo-random generator (SplitMix64); not cryptographic.
class NameGenerator {
  public:
    /// A generator whose sequence is fixed by `seed`.
    explicit NameGenerator(std::uint64_t seed) : state_(seed) {}
    /// Starts the sequence fixed by `seed`, as a new generator would.
    void reseed(std::uint64_t seed) { state_ = seed; }
    /// The next 64 random bits.
    std::uint64_t next();
    /// ".tmp" and 6 characters, each drawn uniformly from `scratch_name_alphabet`.
    std::string next_name();

  private:
    std::uint64_t state_;
};

/// 64 bits from the platform's cryptographic source (`getrandom`; `ProcessPrng`, looked up
/// once at run time), or nothing when the source is missing or delivers nothing.
std::optional<std::uint64_t> cryptographic_seed();

/// One output of the calling thread's own generator, which is seeded at the thread's first
/// call from the high-resolution clock and the thread's identity.
std::uint64_t per_thread_seed();

/// The names one `make_scratch_dir` call tries, attempt by attempt.
class ScratchNameSequence {
  public:
    using SeedSource = std::function<std::optional<std::uint64_t>()>;

    /// Names drawn from a generator seeded with `seed`, which is reseeded from
    /// `reseed_source` before attempt number 3 when that source delivers.
    ScratchNameSequence(std::uint64_t seed, SeedSource reseed_source)
        : generator_(seed), reseed_source_(std::move(reseed_source)) {}

    /// The name of attempt `attempt`; attempts are asked for in order from 0.
    std::string name_for_attempt(std::uint32_t attempt);

  private:
    NameGenerator generator_;
    SeedSource reseed_source_;
};

/// The names of one `make_scratch_dir` call: attempt number to name.
using ScratchNameSource = std::function<std::string(std::uint32_t attempt)>;

/// The names for the next `make_scratch_dir` call on the calling thread: those of a
/// `ScopedScratchNameSource` alive on this thread, else a fresh `ScratchNameSequence` seeded
/// from `per_thread_seed` and reseeded from `cryptographic_seed`.
ScratchNameSource scratch_names_for_call();

/// Test seam: while it lives, `make_scratch_dir` calls on the constructing thread take their
/// names from `source`. Instances nest; each restores the one before it.
class ScopedScratchNameSource {
  public:
    explicit ScopedScratchNameSource(ScratchNameSource source);
    ScopedScratchNameSource(const ScopedScratchNameSource&) = delete;
    ScopedScratchNameSource& operator=(const ScopedScratchNameSource&) = delete;
    ~ScopedScratchNameSource();

  private:
    ScratchNameSource source_;
    const ScratchNameSource* previous_;
};

}  // namespace caserun
