#pragma once
// UTF-16 to UTF-8 and back. Unpaired surrogates travel as WTF-8, so any Windows text survives
// the round trip.

#include <optional>
#include <string>
#include <string_view>

namespace caserun {

/// UTF-16 as UTF-8; an unpaired surrogate becomes its three-byte WTF-8 form.
std::string wide_to_utf8(std::wstring_view text);
/// UTF-8 (or WTF-8) as UTF-16; an ill-formed byte becomes U+FFFD.
std::wstring utf8_to_wide(std::string_view text);
/// Whether `text` holds no unpaired surrogate.
bool is_valid_utf16(std::wstring_view text);

}  // namespace caserun
