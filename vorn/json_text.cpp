/*
 * Writes text as quoted string literals and reads such literals back. Both writers share one
 * escaping loop that walks the input byte by byte; the display form also checks bytes from 0x80 up
 * and spells stray ones as `\xNN`. The reader rejects `\x`, so display text holding such a byte
 * cannot be read back. Parsing works on a private position and hands it to the caller's `at` on
 * success alone, so a failed read leaves `at` where it was.
 */
#include "vorn/json_text.h"

#include "vorn/unicode_text.h"

namespace vorn {

namespace {

constexpr char hex_digits[] = "0123456789abcdef";

void append_hex_byte(std::string& out, unsigned char byte) {
    // The high four bits come first: 0x1f gives `1` and then `f`.
    out += hex_digits[byte >> 4];
    out += hex_digits[byte & 0x0F];
}

// Escapes what JSON requires; `for_display` also makes DEL and ill-formed bytes visible.
std::string quote(std::string_view text, bool for_display) {
    std::string out = "\"";
    std::size_t at = 0;
    while (at < text.size()) {
        // Plain `char` may be signed; 0xC3 would then be negative and pass the `< 0x20` test below
        // as a control character.
        const auto byte = static_cast<unsigned char>(text[at]);
        switch (byte) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20 || (for_display && byte == 0x7F)) {
                    out += "\\u00";
                    append_hex_byte(out, byte);
                } else if (byte >= 0x80 && for_display) {
                    const std::size_t length = utf8_sequence_length(text, at);
                    if (length == 0) {
                        out += "\\x";
                        append_hex_byte(out, byte);
                    } else {
                        out.append(text.substr(at, length));
                        // The shared `++at` below covers the last byte, so a three-byte sequence
                        // adds 2 here and 1 there.
                        at += length - 1;
                    }
                } else {
                    out += static_cast<char>(byte);
                }
        }
        ++at;
    }
    out += '"';
    return out;
}

std::optional<char32_t> read_hex4(std::string_view text, std::size_t at) {
    // The subtraction is unsigned, so `at` must not exceed the size; both calls in
    // `read_unicode_escape` keep to that.
    if (text.size() - at < 4) {
        return std::nullopt;
    }
    char32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const char c = text[at + i];
        // Makes room for the next four bits: `00e9` grows as 0, 0, 0xe, 0xe9.
        value <<= 4;
        if (c >= '0' && c <= '9') {
            value |= static_cast<char32_t>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            value |= static_cast<char32_t>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            value |= static_cast<char32_t>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
    }
    return value;
}

// Reads the `\uXXXX` escape (or surrogate pair) whose `u` is at `text[at]`.
std::optional<char32_t> read_unicode_escape(std::string_view text, std::size_t& at) {
    const std::optional<char32_t> first = read_hex4(text, at + 1);
    if (!first) {
        return std::nullopt;
    }
    // Steps over the `u` and its four digits. `at` is then at most the size, so the `substr` below
    // cannot throw.
    at += 5;
    if (*first < 0xD800 || *first > 0xDFFF) {
        return first;
    }
    // A lone surrogate has no UTF-8 form, so only a high-low pair is accepted.
    if (*first > 0xDBFF || text.substr(at, 2) != "\\u") {
        return std::nullopt;
    }
    const std::optional<char32_t> second = read_hex4(text, at + 2);
    if (!second || *second < 0xDC00 || *second > 0xDFFF) {
        return std::nullopt;
    }
    at += 6;
    return 0x10000 + ((*first - 0xD800) << 10) + (*second - 0xDC00);
}

}  // namespace

std::string json_string(std::string_view text) {
    return quote(text, false);
}

std::string quoted_for_display(std::string_view text) {
    return quote(text, true);
}

std::optional<std::string> read_json_string(std::string_view text, std::size_t& at) {
    if (at >= text.size() || text[at] != '"') {
        return std::nullopt;
    }
    std::size_t position = at + 1;
    std::string out;
    while (position < text.size()) {
        const auto byte = static_cast<unsigned char>(text[position]);
        if (byte == '"') {
            at = position + 1;
            return out;
        }
        // JSON wants control characters escaped, so a literal broken across lines is malformed.
        if (byte < 0x20) {
            return std::nullopt;
        }
        if (byte != '\\') {
            out += static_cast<char>(byte);
            ++position;
            continue;
        }
        if (position + 1 >= text.size()) {
            return std::nullopt;
        }
        const char escape = text[position + 1];
        switch (escape) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                // `read_unicode_escape` expects the `u` and moves `position` past the whole escape
                // itself, hence `continue` instead of the shared step of two.
                ++position;
                const std::optional<char32_t> code_point = read_unicode_escape(text, position);
                if (!code_point) {
                    return std::nullopt;
                }
                append_utf8(out, *code_point);
                continue;
            }
            default:
                return std::nullopt;
        }
        position += 2;
    }
    // The text ran out before a closing quote; what was gathered is dropped.
    return std::nullopt;
}

}  // namespace vorn
