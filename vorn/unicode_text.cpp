/*
 * Validates UTF-8 and converts between it and wide strings of UTF-16 units. Validation is strict:
 * `first_invalid_utf8` walks the text with `utf8_sequence_length`, one sequence at a time. The
 * converters report no errors and do not use that check. `narrow_from_wide` joins surrogate pairs
 * and encodes through `append_utf8`, while `wide_from_narrow` decodes by itself and puts U+FFFD
 * where it cannot.
 */
#include "vorn/unicode_text.h"

namespace vorn {

namespace {

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

bool is_high_surrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low_surrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

// Returns 0 for a malformed or cut-off sequence. `at` must be below `bytes.size()`, because the
// lead byte is read before any length check.
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    // The bounds of the second byte rule out overlong forms, surrogates and values past U+10FFFF.
    unsigned char second_low = 0x80;
    unsigned char second_high = 0xBF;
    // Leads C0 and C1 are left out, as they could only spell values below 0x80, which take one
    // byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // `E0 9F BF` would spell U+07FF, which fits in two bytes, and `ED A0 80` the surrogate
        // U+D800.
        if (lead == 0xE0) {
            second_low = 0xA0;
        } else if (lead == 0xED) {
            second_high = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // `F0 8F BF BF` would spell U+FFFF, which fits in three bytes, and `F4 90 80 80` the value
        // 0x110000, past the last code point.
        if (lead == 0xF0) {
            second_low = 0x90;
        } else if (lead == 0xF4) {
            second_high = 0x8F;
        }
    } else {
        return 0;
    }
    // Has to come before the reads below, which rely on `length` bytes being there.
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
            // The offset is that of the sequence's first byte, even when a later byte is the wrong
            // one.
            return at;
        }
        at += length;
    }
    return std::nullopt;
}

// Each following byte carries six bits, highest first: U+20AC becomes `E2 82 AC`. Surrogates are
// encoded like any other value below 0x10000.
void append_utf8(std::string& out, char32_t code_point) {
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

std::string narrow_from_wide(std::wstring_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const auto unit = static_cast<char32_t>(wide[i]);
        if (is_high_surrogate(unit) && i + 1 < wide.size() &&
            is_low_surrogate(static_cast<char32_t>(wide[i + 1]))) {
            const auto low = static_cast<char32_t>(wide[i + 1]);
            // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = U+1F600.
            append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
            ++i;
        } else {
            // An unpaired surrogate lands here and takes three bytes, D800 becoming `ED A0 80`.
            // `first_invalid_utf8` rejects these, but `wide_from_narrow` turns them back into the
            // same unit.
            append_utf8(out, unit);
        }
    }
    return out;
}

std::wstring wide_from_narrow(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80    ? 1
                                   : lead >= 0xF8 ? 0
                                   : lead >= 0xF0 ? 4
                                   : lead >= 0xE0 ? 3
                                   : lead >= 0xC0 ? 2
                                                  : 0;
        bool complete = length != 0 && i + length <= text.size();
        // The mask strips the length marker from the lead: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four.
        char32_t code_point = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; complete && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            complete = (next & 0xC0) == 0x80;
            code_point = (code_point << 6) | (next & 0x3F);
        }
        if (!complete || code_point > 0x10FFFF) {
            out += static_cast<wchar_t>(0xFFFD);
            // Only one byte is skipped, so decoding resumes right after it: `E2 82 41` gives two
            // U+FFFD and then "A", which is not lost.
            ++i;
            continue;
        }
        if (code_point >= 0x10000) {
            // The reverse of the pairing above: U+1F600 leaves 0xF600, whose upper bits 0x3D give
            // D83D and lower bits 0x200 give DE00.
            code_point -= 0x10000;
            out += static_cast<wchar_t>(0xD800 + (code_point >> 10));
            out += static_cast<wchar_t>(0xDC00 + (code_point & 0x3FF));
        } else {
            out += static_cast<wchar_t>(code_point);
        }
        i += length;
    }
    return out;
}

}  // namespace vorn
