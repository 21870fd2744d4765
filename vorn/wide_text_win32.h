#pragma once
// Conversions between the UTF-16 of Windows interfaces and the tool's UTF-8.

#include <string>
#include <string_view>

namespace vorn {

/// `wide` as UTF-8; a lone surrogate gets its three-byte form (WTF-8), which no UTF-8
/// check accepts, so it is refused wherever well-formed text is required.
std::string narrow_from_wide(std::wstring_view wide);

/// `text` as UTF-16; the exact inverse of `narrow_from_wide`. A byte that starts no
/// sequence becomes U+FFFD.
std::wstring wide_from_narrow(std::string_view text);

}  // namespace vorn
