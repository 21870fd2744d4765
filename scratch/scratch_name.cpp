#include "scratch/scratch_name.h"

#include <chrono>
#include <functional>
#include <thread>

namespace caserun {

namespace {

constexpr std::uint64_t golden_gamma = 0x9e3779b97f4a7c15;

std::uint64_t mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    return z ^ (z >> 31);
}

// 248 is the largest multiple of 62 a byte can hold: bytes from 248 up are thrown away, so
// each character stays equally likely.
constexpr unsigned accepted_bytes = 248;

thread_local const ScratchNameSource* installed_source = nullptr;

}  // namespace

std::uint64_t NameGenerator::next() {
    state_ += golden_gamma;
    return mix(state_);
}

std::string NameGenerator::next_name() {
    std::string name = ".tmp";
    while (name.size() < 10) {
        std::uint64_t bits = next();
        for (int byte = 0; byte < 8 && name.size() < 10; ++byte, bits >>= 8) {
            const auto value = static_cast<unsigned>(bits & 0xff);
            if (value < accepted_bytes) {
                name.push_back(scratch_name_alphabet[value % scratch_name_alphabet.size()]);
            }
        }
    }
    return name;
}

std::uint64_t per_thread_seed() {
    struct ThreadGenerator {
        NameGenerator generator{
            mix(static_cast<std::uint64_t>(
                    std::chrono::high_resolution_clock::now().time_since_epoch().count()) ^
                mix(std::hash<std::thread::id>{}(std::this_thread::get_id())))};
    };
    thread_local ThreadGenerator thread_generator;
    return thread_generator.generator.next();
}

std::string ScratchNameSequence::name_for_attempt(std::uint32_t attempt) {
    // The per-thread seeds can be guessed from the clock; from the fourth attempt on, a run of
    // collisions may be someone predicting names, so the rest come from an unguessable seed.
    if (attempt == 3 && reseed_source_) {
        if (const std::optional<std::uint64_t> seed = reseed_source_())
            generator_.reseed(*seed);
    }
    return generator_.next_name();
}

ScratchNameSource scratch_names_for_call() {
    if (installed_source != nullptr)
        return *installed_source;
    return [sequence = ScratchNameSequence(per_thread_seed(), &cryptographic_seed)](
               std::uint32_t attempt) mutable { return sequence.name_for_attempt(attempt); };
}

ScopedScratchNameSource::ScopedScratchNameSource(ScratchNameSource source)
    : source_(std::move(source)), previous_(installed_source) {
    installed_source = &source_;
}

ScopedScratchNameSource::~ScopedScratchNameSource() {
    installed_source = previous_;
}

}  // namespace caserun
