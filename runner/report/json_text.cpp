/*
 * Builds JSON text by appending to strings, and turns durations and doubles into decimal text. A
 * `JsonLine` starts with its opening brace, each member call goes through `key` for the separator
 * and the name, and `finish` closes the line and gives up the buffer. Members can be chained
 * because each call returns the same object.
 */
#include "runner/report/json_text.h"

#include <charconv>
#include <utility>

namespace caserun {

void append_json_escaped(std::string& out, std::string_view text) {
    static constexpr char hex_digits[] = "0123456789abcdef";
    for (const char c : text) {
        // Plain `char` may be signed, and then bytes from 128 up would be negative and pass the `<
        // 32` test below. The cast keeps UTF-8 bytes on the copying path.
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case 8:
                out += "\\b";
                break;
            case 9:
                out += "\\t";
                break;
            case 10:
                out += "\\n";
                break;
            case 12:
                out += "\\f";
                break;
            case 13:
                out += "\\r";
                break;
            default:
                if (byte < 32 || byte == 127) {
                    out += "\\u00";
                    out += hex_digits[byte >> 4];
                    out += hex_digits[byte & 0xF];
                } else {
                    out += c;
                }
        }
    }
}

std::string json_escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_json_escaped(out, text);
    return out;
}

std::string real_text(double value) {
    // Negative zero also compares equal to 0, so it is written without its sign.
    if (value == 0)
        return "0";
    // The fixed format without a precision picks the fewest digits that read back to the same
    // value; the largest double takes 309 characters, the smallest positive one 326.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

JsonLine& JsonLine::string(std::string_view name, std::string_view value) {
    key(name);
    text_ += '"';
    append_json_escaped(text_, value);
    text_ += '"';
    return *this;
}

JsonLine& JsonLine::integer(std::string_view name, std::uint64_t value) {
    key(name);
    // The largest 64-bit value has 20 digits, so 24 characters always suffice and the conversion
    // result needs no check.
    char buffer[24];
    text_.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
    return *this;
}

JsonLine& JsonLine::boolean(std::string_view name, bool value) {
    key(name);
    text_ += value ? "true" : "false";
    return *this;
}

JsonLine& JsonLine::real(std::string_view name, double value) {
    key(name);
    text_ += real_text(value);
    return *this;
}

// Callable only on an rvalue, because it moves the text out and the object must not be used to
// build further.
std::string JsonLine::finish() && {
    text_ += " }\n";
    return std::move(text_);
}

void JsonLine::key(std::string_view name) {
    // The separator goes before every member but the first, so no comma is left over at the end.
    if (!empty_)
        text_ += ", ";
    empty_ = false;
    text_ += '"';
    text_ += name;
    text_ += "\": ";
}

double seconds_of(std::chrono::nanoseconds duration) {
    // Splitting first keeps precision: a large nanosecond count may not fit a double exactly, but
    // its whole seconds do. 2,500,000,000 ns becomes 2 + 500,000,000 / 1e9 = 2.5.
    const auto whole = std::chrono::duration_cast<std::chrono::seconds>(duration);
    const auto rest = duration - whole;
    return static_cast<double>(whole.count()) + static_cast<double>(rest.count()) / 1e9;
}

}  // namespace caserun
