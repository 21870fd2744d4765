#pragma once
// UTF-8 well-formedness, as the Unicode Standard defines it.

#include <cstddef>
#include <optional>
#include <string_view>

namespace vorn {

/// The length of the well-formed UTF-8 sequence starting at `bytes[at]`, or 0 when the bytes
/// there are ill-formed (stray continuation, overlong form, surrogate, beyond U+10FFFF, cut off).
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t at);

/// The offset of the first byte that is not part of well-formed UTF-8, or nothing when all is.
std::optional<std::size_t> first_invalid_utf8(std::string_view bytes);

}  // namespace vorn
