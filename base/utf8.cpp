/*
 * Decodes UTF-8 through one strict step that judges a single sequence; the validity check, the
 * size count and the lossy conversion all walk the bytes by the length that step returns.
 * `decode_utf8_lossy` makes two passes, one to count and one to collect the streamed pieces, so
 * both must treat an ill-formed part alike. `append_utf8` goes the other way and takes the code
 * point as given.
 */
#include "base/utf8.h"

namespace caserun {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

bool in(unsigned char byte, unsigned char low, unsigned char high) {
    return byte >= low && byte <= high;
}

// The end of the stretch of ASCII bytes that starts at `at`.
std::size_t ascii_end(std::string_view bytes, std::size_t at) {
    // The cast matters where `char` is signed: bytes from 0x80 up would be negative there and pass
    // as ASCII.
    while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) < 0x80)
        ++at;
    return at;
}

}  // namespace

// `at` must lie inside `bytes`, since the lead byte is read without a check.
Utf8Step decode_utf8_step(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    const std::size_t available = bytes.size() - at;
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return {lead, 1};

    // The range the second byte must fall in follows the lead byte (Unicode Table 3-7); later
    // bytes are plain continuation bytes.
    std::size_t length;
    unsigned char second_low = 0x80, second_high = 0xBF;
    char32_t value;
    // C0 and C1 could only begin overlong forms, and F5 and up only values past U+10FFFF; like
    // stray continuation bytes, they end in the last branch as one bad byte.
    if (in(lead, 0xC2, 0xDF)) {
        length = 2;
        value = lead & 0x1F;
    } else if (in(lead, 0xE0, 0xEF)) {
        length = 3;
        value = lead & 0x0F;
        // After E0 a second byte below A0 would be overlong; after ED one above 9F would give a
        // surrogate. The WTF-8 bytes ED A0 80 are thus ill-formed here, as three parts of one byte
        // each.
        if (lead == 0xE0)
            second_low = 0xA0;
        if (lead == 0xED)
            second_high = 0x9F;
    } else if (in(lead, 0xF0, 0xF4)) {
        length = 4;
        value = lead & 0x07;
        // The same for four bytes: below 90 after F0 is overlong, above 8F after F4 exceeds
        // U+10FFFF.
        if (lead == 0xF0)
            second_low = 0x90;
        if (lead == 0xF4)
            second_high = 0x8F;
    } else {
        return {std::nullopt, 1};
    }
    for (std::size_t i = 1; i < length; ++i) {
        // Input cut short: E2 82 at the end is one ill-formed part of length 2, not two.
        if (i >= available)
            return {std::nullopt, i};
        const unsigned char next = byte(i);
        const bool fits = i == 1 ? in(next, second_low, second_high) : in(next, 0x80, 0xBF);
        // The byte that does not fit is left out of the length, so in E2 41 the 41 is still
        // decoded as "A" by the next step.
        if (!fits)
            return {std::nullopt, i};
        // E2 82 AC grows from 0x2 to 0x82 to 0x20AC.
        value = (value << 6) | (next & 0x3F);
    }
    return {value, length};
}

std::size_t decoded_utf8_lossy_size(std::string_view bytes) {
    std::size_t size = 0;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t run = ascii_end(bytes, at);
        size += run - at;
        at = run;
        if (at >= bytes.size())
            break;
        const Utf8Step step = decode_utf8_step(bytes, at);
        // The result can be longer than the input: a single FF counts 3.
        size += step.code_point ? step.length : replacement.size();
        at += step.length;
    }
    return size;
}

bool decode_utf8_lossy_to(std::string_view bytes,
                          const std::function<bool(std::string_view)>& sink) {
    // A stretch of valid bytes at least this long goes out as it stands; shorter pieces and
    // the replacements are gathered first, so that a stream of invalid bytes does not become
    // one call per byte.
    constexpr std::size_t buffer_limit = 64 * 1024;
    std::string buffer;
    const auto put = [&](std::string_view piece) {
        if (piece.empty())
            return true;
        // What was gathered goes out before a piece that would overfill the buffer, which keeps
        // the order.
        if (buffer.size() + piece.size() > buffer_limit && !buffer.empty()) {
            if (!sink(buffer))
                return false;
            buffer.clear();
        }
        // The buffer is empty here, as a piece this long has just flushed whatever it held, so it
        // can bypass the buffer without overtaking earlier bytes.
        if (piece.size() >= buffer_limit)
            return sink(piece);
        if (buffer.capacity() == 0)
            buffer.reserve(buffer_limit);
        buffer += piece;
        return true;
    };
    // `stretch` marks the first byte not yet handed to `put`; everything from there to `at` is
    // valid.
    std::size_t stretch = 0;
    std::size_t at = 0;
    while (at < bytes.size()) {
        at = ascii_end(bytes, at);
        if (at >= bytes.size())
            break;
        const Utf8Step step = decode_utf8_step(bytes, at);
        if (step.code_point) {
            at += step.length;
            continue;
        }
        if (!put(bytes.substr(stretch, at - stretch)) || !put(replacement))
            return false;
        at += step.length;
        stretch = at;
    }
    // The valid bytes after the last ill-formed part, or the whole input when there was none.
    if (!put(bytes.substr(stretch)))
        return false;
    return buffer.empty() || sink(buffer);
}

std::string decode_utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(decoded_utf8_lossy_size(bytes));
    decode_utf8_lossy_to(bytes, [&](std::string_view piece) {
        // Never refuses a piece, so the result of the call carries no news and is dropped.
        out.append(piece);
        return true;
    });
    return out;
}

bool is_valid_utf8(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const Utf8Step step = decode_utf8_step(bytes, at);
        if (!step.code_point)
            return false;
        at += step.length;
    }
    return true;
}

void append_utf8(std::string& out, char32_t code_point) {
    if (code_point < 0x80) {
        out.push_back(static_cast<char>(code_point));
    } else if (code_point < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else if (code_point < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else {
        // U+1F600 becomes F0 9F 98 80: the top 3 bits, then three groups of 6.
        out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    }
}

}  // namespace caserun
