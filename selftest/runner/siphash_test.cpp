// SipHash against the published SipHash-2-4 vectors and against a second, byte-at-a-time
// implementation written from the algorithm's description.

#include "runner/siphash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace caserun {
namespace {

// Key 00 01 .. 0f, as the paper's test vectors use it.
constexpr SipKey paper_key{0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL};

// Byte i has the value i, so length 3 gives 00 01 02. The published vectors use messages of this
// form, and differing bytes reveal a wrong load order.
std::string counting_bytes(std::size_t length) {
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i)
        bytes.push_back(static_cast<char>(i));
    return bytes;
}

// Second implementation: a byte-fed state machine instead of whole-word loads.
class ReferenceSip {
  public:
    // `c` is the number of rounds for each message word and `d` the number at the end. Each key
    // half goes into two of the four state words: `k0` into 0 and 2, `k1` into 1 and 3.
    ReferenceSip(SipKey key, int c, int d) : c_(c), d_(d) {
        v_[0] = key.k0 ^ 0x736f6d6570736575ULL;
        v_[1] = key.k1 ^ 0x646f72616e646f6dULL;
        v_[2] = key.k0 ^ 0x6c7967656e657261ULL;
        v_[3] = key.k1 ^ 0x7465646279746573ULL;
    }
    void feed(unsigned char byte) {
        // Packs bytes little-endian: the first lands in the low eight bits, and the tenth, fed
        // when `length_` is 9, is shifted by 8. The cast comes first because a shift of up to 56
        // needs a 64-bit operand.
        word_ |= static_cast<std::uint64_t>(byte) << (8 * (length_ % 8));
        ++length_;
        if (length_ % 8 == 0)
            absorb();
    }
    // Closes the message and changes the state, so an object hashes one message only. At most
    // seven tail bytes are pending, which leaves the top byte of the word free for the length
    // modulo 256. After exactly eight bytes the last word holds nothing but that length.
    std::uint64_t finish() {
        word_ |= static_cast<std::uint64_t>(length_ % 256) << 56;
        absorb();
        v_[2] ^= 0xff;
        for (int i = 0; i < d_; ++i)
            round();
        return v_[0] ^ v_[1] ^ v_[2] ^ v_[3];
    }

  private:
    // `b` must lie between 1 and 63, as a shift by 64 is undefined; the calls below use 13 to 32.
    static std::uint64_t rot(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }
    // The references alias the state, so each step works on the results of the steps before it and
    // their order cannot be changed.
    void round() {
        std::uint64_t& a = v_[0];
        std::uint64_t& b = v_[1];
        std::uint64_t& c = v_[2];
        std::uint64_t& d = v_[3];
        a += b;
        b = rot(b, 13);
        b ^= a;
        a = rot(a, 32);
        c += d;
        d = rot(d, 16);
        d ^= c;
        a += d;
        d = rot(d, 21);
        d ^= a;
        c += b;
        b = rot(b, 17);
        b ^= c;
        c = rot(c, 32);
    }
    // The word enters `v_[3]` before the rounds and `v_[0]` after them. It is then cleared because
    // `feed` only ORs bits in, and old bits would leak into the next word.
    void absorb() {
        v_[3] ^= word_;
        for (int i = 0; i < c_; ++i)
            round();
        v_[0] ^= word_;
        word_ = 0;
    }
    int c_;
    int d_;
    std::uint64_t v_[4];
    std::uint64_t word_ = 0;
    std::size_t length_ = 0;
};

std::uint64_t reference(const std::string& bytes, SipKey key, int c, int d) {
    ReferenceSip sip(key, c, d);
    for (const char byte : bytes)
        sip.feed(static_cast<unsigned char>(byte));
    return sip.finish();
}

// Lengths 0 to 3 have only a tail; 15 and 63 combine one and seven whole words with the longest
// tail of seven bytes.
TEST(SipHash, MatchesPublishedSipHash24Vectors) {
    const struct {
        std::size_t length;
        std::uint64_t hash;
    } vectors[] = {
        {0, 0x726fdb47dd0e0e31ULL}, {1, 0x74f839c593dc67fdULL},  {2, 0x0d6c8009d9a94f5aULL},
        {3, 0x85676696d7fb7e2dULL}, {15, 0xa129ca6149be45e5ULL}, {63, 0x958a324ceb064572ULL},
    };
    for (const auto& vector : vectors) {
        EXPECT_EQ(siphash(counting_bytes(vector.length), paper_key, 2, 4), vector.hash)
            << "length " << vector.length;
    }
}

TEST(SipHash, AgreesWithByteAtATimeReferenceForEveryTailLength) {
    for (const SipKey key : {SipKey{}, paper_key}) {
        for (const auto& [c, d] : {std::pair{1, 3}, std::pair{2, 4}}) {
            // Lengths 0 to 70 meet each tail of 0 to 7 bytes at least eight times, each time after
            // a different number of whole words.
            for (std::size_t length = 0; length <= 70; ++length) {
                const std::string bytes = counting_bytes(length);
                EXPECT_EQ(siphash(bytes, key, c, d), reference(bytes, key, c, d))
                    << "SipHash-" << c << "-" << d << " length " << length;
            }
        }
    }
}

// Fixed results for the one-three variant, which the published vectors above do not cover. The
// last line goes through the general function with `paper_key`.
TEST(SipHash, OneThreeWithZeroKeyGivesFixedValues) {
    EXPECT_EQ(siphash_1_3(""), 0xd1fba762150c532cULL);
    EXPECT_EQ(siphash_1_3(counting_bytes(8)), 0xead411e67ebe2eeaULL);
    EXPECT_EQ(siphash_1_3(counting_bytes(15)), 0xf30eb725bb91c9eaULL);
    EXPECT_EQ(siphash(counting_bytes(63), paper_key, 1, 3), 0x9d199062b7bbb3a8ULL);
}

TEST(SipHash, BytesAboveSevenBitsAreUnsigned) {
    // Where `char` is signed, widening 0xFF without a cast would set all the higher bits of the
    // word. Nine bytes put such values both in a whole word and in the tail.
    const std::string high(9, static_cast<char>(0xFF));
    EXPECT_EQ(siphash_1_3(high), reference(high, SipKey{}, 1, 3));
}

}  // namespace
}  // namespace caserun
