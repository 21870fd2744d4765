/*
 * Converts between UTF-16 and UTF-8, passing lone surrogates through as three-byte sequences.
 * Pairs are joined into one code point on the way out and split again on the way back; append_utf8
 * and decode_utf8_step do the byte-level work.
 */
#include "base/utf16.h"

#include "base/utf8.h"

namespace caserun {

std::string wide_to_utf8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t unit = static_cast<char16_t>(text[i]);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size()) {
            const char32_t low = static_cast<char16_t>(text[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600. A high half without a low one falls through and is written alone.
                append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        append_utf8(out, unit);
    }
    return out;
}

std::wstring utf8_to_wide(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        // A WTF-8 surrogate (ED A0..BF xx) is not valid UTF-8 but stands for one UTF-16 unit.
        if (lead == 0xED && at + 2 < text.size()) {
            const unsigned char second = static_cast<unsigned char>(text[at + 1]);
            const unsigned char third = static_cast<unsigned char>(text[at + 2]);
            if (second >= 0xA0 && second <= 0xBF && third >= 0x80 && third <= 0xBF) {
                out.push_back(
                    static_cast<wchar_t>(0xD000 | ((second & 0x3F) << 6) | (third & 0x3F)));
                at += 3;
                continue;
            }
        }
        const Utf8Step step = decode_utf8_step(text, at);
        char32_t value = step.code_point.value_or(0xFFFD);
        if (value >= 0x10000) {
            // The reverse of the pairing: 0x1F600 leaves 0xF600, whose upper bits give D83D and
            // whose lower ten give DE00.
            value -= 0x10000;
            out.push_back(static_cast<wchar_t>(0xD800 + (value >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + (value & 0x3FF)));
        } else {
            out.push_back(static_cast<wchar_t>(value));
        }
        at += step.length;
    }
    return out;
}

bool is_valid_utf16(std::wstring_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = static_cast<char16_t>(text[i]);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 >= text.size())
                return false;
            const char16_t low = static_cast<char16_t>(text[i + 1]);
            if (low < 0xDC00 || low > 0xDFFF)
                return false;
            // The low half of a good pair is skipped, so a low half met at the top of the loop has
            // no partner.
            ++i;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

}  // namespace caserun
