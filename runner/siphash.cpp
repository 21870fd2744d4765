/*
 * Mixes the input into four 64-bit words, eight bytes at a time, then adds a closing word, runs
 * the final rounds and folds the four into one. The shuffle relies on exact results, so any change
 * here changes the order that a seed gives.
 */
#include "runner/siphash.h"

#include <bit>

namespace caserun {
namespace {

struct SipState {
    std::uint64_t v0, v1, v2, v3;

    // The order of the steps is part of the hash, as each uses values just changed; the additions
    // wrap modulo 2^64.
    void round() {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }

    void compress(std::uint64_t word, int rounds) {
        v3 ^= word;
        for (int i = 0; i < rounds; ++i)
            round();
        v0 ^= word;
    }
};

// Takes at most eight bytes; zero bytes give zero.
std::uint64_t load_le(const unsigned char* bytes, std::size_t count) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < count; ++i)
        word |= std::uint64_t{bytes[i]} << (8 * i);
    return word;
}

}  // namespace

std::uint64_t siphash(std::string_view bytes, SipKey key, int compression_rounds,
                      int finalization_rounds) {
    SipState state{key.k0 ^ 0x736f6d6570736575ULL, key.k1 ^ 0x646f72616e646f6dULL,
                   key.k0 ^ 0x6c7967656e657261ULL, key.k1 ^ 0x7465646279746573ULL};
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    // For 19 bytes this is 16, leaving three. At most seven can remain, so the last word's top
    // byte is free for the length.
    const std::size_t whole = bytes.size() / 8 * 8;
    for (std::size_t at = 0; at < whole; at += 8) {
        state.compress(load_le(data + at, 8), compression_rounds);
    }
    // The last word carries the remaining bytes and, in its top byte, the length mod 256.
    const std::uint64_t last =
        load_le(data + whole, bytes.size() - whole) | (std::uint64_t{bytes.size() & 0xFF} << 56);
    state.compress(last, compression_rounds);
    state.v2 ^= 0xFF;
    for (int i = 0; i < finalization_rounds; ++i)
        state.round();
    return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

std::uint64_t siphash_1_3(std::string_view bytes) {
    return siphash(bytes, SipKey{}, 1, 3);
}

}  // namespace caserun
