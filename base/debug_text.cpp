#include "base/debug_text.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/utf8.h"

namespace caserun {

namespace {

using Range = std::pair<char32_t, char32_t>;

// Combining marks (the grapheme-extending characters of the common scripts): shown escaped so
// that a mark cannot merge with the quote or the escape before it.
constexpr std::array<Range, 40> combining_marks = {{
    {0x0300, 0x036F},   {0x0483, 0x0489},   {0x0591, 0x05BD},   {0x05BF, 0x05BF},
    {0x05C1, 0x05C2},   {0x05C4, 0x05C5},   {0x05C7, 0x05C7},   {0x0610, 0x061A},
    {0x064B, 0x065F},   {0x0670, 0x0670},   {0x06D6, 0x06DC},   {0x06DF, 0x06E4},
    {0x06E7, 0x06E8},   {0x06EA, 0x06ED},   {0x0711, 0x0711},   {0x0730, 0x074A},
    {0x0900, 0x0903},   {0x093A, 0x093C},   {0x093E, 0x094F},   {0x0951, 0x0957},
    {0x0962, 0x0963},   {0x0E31, 0x0E31},   {0x0E34, 0x0E3A},   {0x0E47, 0x0E4E},
    {0x1AB0, 0x1AFF},   {0x1DC0, 0x1DFF},   {0x200C, 0x200C},   {0x20D0, 0x20F0},
    {0x302A, 0x302F},   {0x3099, 0x309A},   {0xFE00, 0xFE0F},   {0xFE20, 0xFE2F},
    {0xFF9E, 0xFF9F},   {0x101FD, 0x101FD}, {0x1D165, 0x1D169}, {0x1D16D, 0x1D172},
    {0x1D17B, 0x1D182}, {0x1D185, 0x1D18B}, {0x1F3FB, 0x1F3FF}, {0xE0100, 0xE01EF},
}};

// Characters that print nothing visible: format characters, line and paragraph separators,
// surrogates, private use and noncharacters.
constexpr std::array<Range, 24> invisible = {{
    {0x00AD, 0x00AD},   {0x0600, 0x0605},    {0x061C, 0x061C},   {0x06DD, 0x06DD},
    {0x070F, 0x070F},   {0x180E, 0x180E},    {0x200B, 0x200B},   {0x200D, 0x200F},
    {0x2028, 0x202E},   {0x2060, 0x2064},    {0x2066, 0x206F},   {0xD800, 0xDFFF},
    {0xE000, 0xF8FF},   {0xFDD0, 0xFDEF},    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},
    {0xFFFE, 0xFFFF},   {0x110BD, 0x110BD},  {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F}, {0xF0000, 0x10FFFF}, {0x1FFFE, 0x1FFFF}, {0x2FFFE, 0x2FFFF},
}};

template <std::size_t N>
bool within(const std::array<Range, N>& ranges, char32_t c) {
    // Both ends of a range are inclusive. The scan is linear and must stay so unless the tables
    // are sorted: `invisible` ends with ranges out of ascending order.
    return std::any_of(ranges.begin(), ranges.end(),
                       [c](const Range& r) { return c >= r.first && c <= r.second; });
}

bool shown_escaped(char32_t c) {
    // Covers the C0 controls, DEL and the C1 controls; the space, 0x20, is the first character
    // shown as it is.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return true;
    return within(combining_marks, c) || within(invisible, c);
}

// Writes no leading zeros, so callers needing a fixed width pad first. Eight digits are enough for
// any 32-bit value.
void append_hex(std::string& out, std::uint32_t value, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char buffer[8];
    int length = 0;
    // Digits come out lowest first and are then read back in reverse: 0x1B stores 'B', '1' and
    // appends "1B". The body runs before the test so that 0 still gives one digit.
    do {
        buffer[length++] = digits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    while (length > 0)
        out.push_back(buffer[--length]);
}

}  // namespace

std::string debug_string(std::string_view text) {
    std::string out;
    // Room for the text and its two quotes; escapes can make the string grow beyond this.
    out.reserve(text.size() + 2);
    out.push_back('"');
    std::size_t at = 0;
    while (at < text.size()) {
        Utf8Step step = decode_utf8_step(text, at);
        // A WTF-8 surrogate (from an unpaired UTF-16 unit) is shown as the unit it stands for.
        if (!step.code_point && static_cast<unsigned char>(text[at]) == 0xED &&
            at + 2 < text.size()) {
            const auto second = static_cast<unsigned char>(text[at + 1]);
            const auto third = static_cast<unsigned char>(text[at + 2]);
            // After 0xED, a second byte of 0xA0 or more marks a surrogate; lower ones belong to
            // ordinary characters up to U+D7FF.
            if (second >= 0xA0 && second <= 0xBF && third >= 0x80 && third <= 0xBF) {
                step = {0xD000 | ((second & 0x3Fu) << 6) | (third & 0x3Fu), 3};
            }
        }
        if (!step.code_point) {
            for (std::size_t i = 0; i < step.length; ++i) {
                out += "\\x";
                const auto byte = static_cast<unsigned char>(text[at + i]);
                // `append_hex` drops leading zeros, and `\x` escapes keep two digits.
                if (byte < 0x10)
                    out.push_back('0');
                append_hex(out, byte, true);
            }
            at += step.length;
            continue;
        }
        const char32_t c = *step.code_point;
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                if (shown_escaped(c)) {
                    out += "\\u{";
                    append_hex(out, c, false);
                    out.push_back('}');
                } else {
                    // Copies the original bytes, so nothing has to be encoded again.
                    out.append(text.substr(at, step.length));
                }
        }
        at += step.length;
    }
    out.push_back('"');
    return out;
}

// The code is unsigned, so a Windows status such as 0xC0000005 prints as 3221225477, not as a
// negative number.
std::string debug_exit_status(std::uint32_t code) {
    return "ExitStatus(ExitStatus(" + std::to_string(code) + "))";
}

}  // namespace caserun
