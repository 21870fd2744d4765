#pragma once
// Unicode as the tool handles it: UTF-8 well-formedness, as the Unicode Standard defines it, and
// the conversions between the UTF-16 of Windows interfaces and the tool's UTF-8.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

/// The length of the well-formed UTF-8 sequence starting at `bytes[at]`, or 0 when the bytes
/// there are ill-formed (stray continuation, overlong form, surrogate, beyond U+10FFFF, cut off).
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t at);

/// The offset of the first byte that is not part of well-formed UTF-8, or nothing when all is.
std::optional<std::size_t> first_invalid_utf8(std::string_view bytes);

/// Appends the UTF-8 form of `code_point` (at most U+10FFFF) to `out`; a surrogate gets its
/// three-byte form, which no UTF-8 check accepts.
void append_utf8(std::string& out, char32_t code_point);

/// `wide` as UTF-8; a lone surrogate gets its three-byte form (WTF-8), which no UTF-8
/// check accepts, so it is refused wherever well-formed text is required.
std::string narrow_from_wide(std::wstring_view wide);

/// `text` as UTF-16; the exact inverse of `narrow_from_wide`. A byte that starts no
/// sequence becomes U+FFFD.
std::wstring wide_from_narrow(std::string_view text);

}  // namespace vorn
