// The JSON string escaper: no raw control byte or quote in its output, and a reading of the
// output as the body of a JSON string gives the input back. The first eight bytes, taken as a
// double, also check that `real_text` reads back to the same value.

#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "fuzz/fuzz_target.h"
#include "runner/report/json_text.h"

namespace {

using caserun::fuzz::check_invariant;

std::optional<unsigned> hex_value(char c) {
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<unsigned>(c - 'A' + 10);
    return std::nullopt;
}

// The body of a JSON string (between its quotes) back to bytes, for the escapes a byte-wise
// escaper can write: a `\u` escape stands for one byte below 256. Nothing when the body is not
// a valid one.
std::optional<std::string> unescape_json_body(std::string_view body) {
    std::string out;
    for (std::size_t at = 0; at < body.size(); ++at) {
        const char c = body[at];
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || byte < 0x20)
            return std::nullopt;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++at >= body.size())
            return std::nullopt;
        switch (body[at]) {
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
                if (body.size() - at < 5)
                    return std::nullopt;
                unsigned value = 0;
                for (std::size_t i = 1; i <= 4; ++i) {
                    const std::optional<unsigned> digit = hex_value(body[at + i]);
                    if (!digit)
                        return std::nullopt;
                    value = value * 16 + *digit;
                }
                if (value > 0xFF)
                    return std::nullopt;
                out += static_cast<char>(value);
                at += 4;
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return out;
}

void check_real_text(double value) {
    if (!std::isfinite(value))
        return;
    const std::string text = caserun::real_text(value);
    check_invariant(text.find_first_of("eE") == std::string::npos, "real_text wrote an exponent");
    check_invariant(text != "-0", "negative zero written with its sign");
    double read_back = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), read_back);
    check_invariant(error == std::errc() && end == text.data() + text.size() && read_back == value,
                    "real_text does not read back to its value");
    if (value == std::floor(value)) {
        check_invariant(text.find('.') == std::string::npos, "a whole value with a fraction");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = caserun::fuzz::input_text(data, size);
    const std::string escaped = caserun::json_escaped(input);
    for (const char c : escaped) {
        const auto byte = static_cast<unsigned char>(c);
        check_invariant(byte >= 0x20 && byte != 0x7F, "a raw control byte in escaped JSON");
    }
    const std::optional<std::string> read_back = unescape_json_body(escaped);
    check_invariant(read_back.has_value(), "escaped JSON is not a valid string body");
    check_invariant(*read_back == input, "escaped JSON does not read back to the input");

    std::string appended = "prefix";
    caserun::append_json_escaped(appended, input);
    check_invariant(appended == "prefix" + escaped,
                    "append_json_escaped differs from json_escaped");

    if (size >= sizeof(double)) {
        double value = 0;
        std::memcpy(&value, data, sizeof value);
        check_real_text(value);
    }
    return 0;
}
