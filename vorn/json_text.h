#pragma once
// JSON string literals: written for the alarm store, read back for listing, and borrowed to
// quote user input in messages.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

/// `text` (valid UTF-8) as a JSON string literal, quotes included. Quotes, backslashes and
/// control characters are escaped; everything else is copied unchanged.
std::string json_string(std::string_view text);

/// `text` quoted for a message to the user: like `json_string`, but bytes that are not
/// well-formed UTF-8 are shown as `\xNN` instead of being copied.
std::string quoted_for_display(std::string_view text);

/// Reads the JSON string literal starting at `text[at]` (which must be a quote), moving `at`
/// past it. Nothing when the literal is malformed or unterminated.
std::optional<std::string> read_json_string(std::string_view text, std::size_t& at);

}  // namespace vorn
