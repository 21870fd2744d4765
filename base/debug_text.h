#pragma once
// Debug texts of values, in the one form every failure message uses.

#include <cstdint>
#include <string>
#include <string_view>

namespace caserun {

/// A string's (or a path's) debug text: between double quotes, `\\`, `\"`, `\t`, `\r`, `\n`,
/// and `\u{..}` for other control, non-printable and combining characters. The input is UTF-8;
/// a byte that is not part of valid UTF-8 is shown as `\x..`.
std::string debug_string(std::string_view text);

/// `ExitStatus(ExitStatus(<code>))`, the code as an unsigned 32-bit number.
std::string debug_exit_status(std::uint32_t code);

}  // namespace caserun
