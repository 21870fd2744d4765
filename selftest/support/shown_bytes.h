#pragma once
// Bytes shown in a test's name and failure messages: on one line, in plain ASCII, and short.

#include <cstddef>
#include <string>
#include <string_view>

namespace caserun::testing {

/// How many bytes of a value `shown_bytes` shows before it cuts the rest.
inline constexpr std::size_t shown_bytes_limit = 40;

/// `bytes` between double quotes, with `\\` and `\"` for a backslash and a quote and `\xNN` for
/// every control and non-ASCII byte. A value longer than `shown_bytes_limit` is cut there and
/// followed by its whole size: `"abc..." (312 bytes)`.
inline std::string shown_bytes(std::string_view bytes) {
    static constexpr char hex_digits[] = "0123456789ABCDEF";
    const bool cut = bytes.size() > shown_bytes_limit;
    std::string shown = "\"";
    for (const char c : cut ? bytes.substr(0, shown_bytes_limit) : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\' || byte == '"') {
            shown += '\\';
            shown += c;
        } else if (byte < 0x20 || byte >= 0x7f) {
            shown += "\\x";
            shown += hex_digits[byte >> 4];
            shown += hex_digits[byte & 0xf];
        } else {
            shown += c;
        }
    }
    shown += cut ? "...\"" : "\"";
    if (cut)
        shown += " (" + std::to_string(bytes.size()) + " bytes)";
    return shown;
}

}  // namespace caserun::testing
