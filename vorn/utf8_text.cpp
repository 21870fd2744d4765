/*
 * Walks UTF-8 one sequence at a time: the lead byte fixes the length and the range of the second
 * byte, and later bytes need only be continuations. The scan for the first bad offset advances by
 * that length and stops at a zero.
 */
#include "vorn/utf8_text.h"

namespace vorn {

namespace {

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view bytes, std::size_t at) {
    // Plain char may be signed, so comparisons with 0x80 and above need the cast.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    // The bounds of the second byte rule out overlong forms, surrogates and values past U+10FFFF.
    unsigned char second_low = 0x80;
    unsigned char second_high = 0xBF;
    // 0xC0 and 0xC1 are left out because they could only encode values below 0x80.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) {
            second_low = 0xA0;
        } else if (lead == 0xED) {
            // ED A0 80 would be U+D800, the first surrogate.
            second_high = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) {
            second_low = 0x90;
        } else if (lead == 0xF4) {
            second_high = 0x8F;
        }
    } else {
        return 0;
    }
    // Must precede the reads below, which could otherwise run past the end.
    if (bytes.size() - at < length) {
        return 0;
    }
    if (byte(1) < second_low || byte(1) > second_high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (!is_continuation(byte(i))) {
            return 0;
        }
    }
    return length;
}

std::optional<std::size_t> first_invalid_utf8(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t length = utf8_sequence_length(bytes, at);
        if (length == 0) {
            return at;
        }
        at += length;
    }
    return std::nullopt;
}

}  // namespace vorn
