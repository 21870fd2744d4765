#pragma once
// A second, independent reading of UTF-8 that the fuzz targets hold the product's decoder to.
// Where the product walks the lead-byte table, this one asks whether the code points whose
// encoding starts with the bytes seen so far include a scalar value of the right length.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace caserun::fuzz {

/// One piece of a byte string: a well-formed character (`code_point` set) or a maximal
/// ill-formed subpart.
struct ReferencePiece {
    std::size_t length;
    std::optional<char32_t> code_point;
};

namespace reference_detail {

inline unsigned char byte_at(std::string_view bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]);
}

// The number of bytes a sequence starting with `lead` would have, 0 for a byte that starts
// none (a continuation byte, C0, C1 and F5 to FF, whose every completion is out of range or
// overlong).
inline std::size_t sequence_length(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 0;
}

// Whether some scalar value written with exactly `length` bytes lies in [low, high].
inline bool holds_scalar_of_length(char32_t low, char32_t high, std::size_t length) {
    char32_t first = 0, last = 0;
    if (length == 2)
        first = 0x80, last = 0x7FF;
    if (length == 3)
        first = 0x800, last = 0xFFFF;
    if (length == 4)
        first = 0x10000, last = 0x10FFFF;
    if (low < first)
        low = first;
    if (high > last)
        high = last;
    if (low > high)
        return false;
    // Only the surrogates are missing inside these ranges.
    return !(low >= 0xD800 && high <= 0xDFFF);
}

// Whether `prefix` (its first byte a lead of a `length`-byte sequence) starts the encoding of
// at least one scalar value.
inline bool starts_a_scalar(std::string_view prefix, std::size_t length) {
    const unsigned lead_bits = 7 - static_cast<unsigned>(length);
    char32_t value = byte_at(prefix, 0) & ((1u << lead_bits) - 1);
    for (std::size_t i = 1; i < prefix.size(); ++i) {
        const unsigned char next = byte_at(prefix, i);
        if ((next & 0xC0) != 0x80)
            return false;
        value = (value << 6) | (next & 0x3F);
    }
    const std::size_t missing = length - prefix.size();
    const char32_t low = value << (6 * missing);
    const char32_t high = low | ((char32_t{1} << (6 * missing)) - 1);
    return holds_scalar_of_length(low, high, length);
}

}  // namespace reference_detail

/// The piece that starts at `bytes[at]`.
inline ReferencePiece reference_piece(std::string_view bytes, std::size_t at) {
    using namespace reference_detail;
    const std::size_t length = sequence_length(byte_at(bytes, at));
    if (length == 1)
        return {1, byte_at(bytes, at)};
    if (length == 0 || !starts_a_scalar(bytes.substr(at, 1), length))
        return {1, std::nullopt};
    std::size_t good = 1;
    while (good < length && at + good < bytes.size() &&
           starts_a_scalar(bytes.substr(at, good + 1), length)) {
        ++good;
    }
    if (good < length)
        return {good, std::nullopt};
    char32_t value = byte_at(bytes, at) & ((1u << (7 - length)) - 1);
    for (std::size_t i = 1; i < length; ++i)
        value = (value << 6) | (byte_at(bytes, at + i) & 0x3F);
    return {length, value};
}

/// `bytes` cut into pieces.
inline std::vector<ReferencePiece> reference_pieces(std::string_view bytes) {
    std::vector<ReferencePiece> pieces;
    for (std::size_t at = 0; at < bytes.size();) {
        pieces.push_back(reference_piece(bytes, at));
        at += pieces.back().length;
    }
    return pieces;
}

inline bool reference_is_valid(std::string_view bytes) {
    for (const ReferencePiece& piece : reference_pieces(bytes)) {
        if (!piece.code_point)
            return false;
    }
    return true;
}

inline constexpr std::string_view replacement_bytes = "\xEF\xBF\xBD";

}  // namespace caserun::fuzz
