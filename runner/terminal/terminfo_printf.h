#pragma once
// The printf-like conversions of capability strings (`%d`, `%o`, `%x`, `%X`, `%s` with flags,
// width and precision).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace caserun {

/// One conversion: flags, width, precision and the conversion letter.
struct TerminfoFormat {
    bool left_align = false;               ///< `-`
    bool plus_sign = false;                ///< `+`
    bool space_sign = false;               ///< ` `
    bool alternate = false;                ///< `#`
    bool zero_pad = false;                 ///< a width that starts with `0`
    std::size_t width = 0;                 ///< the least number of bytes
    std::optional<std::size_t> precision;  ///< the least digits, or the most text bytes
    char conversion = 'd';                 ///< one of `d o x X s`
};

/// `value` converted as C's printf does for an `int` (`o`, `x`, `X` show it as unsigned).
std::string format_terminfo_number(std::int32_t value, const TerminfoFormat& format);

/// `text` converted as C's printf `%s` does.
std::string format_terminfo_text(std::string_view text, const TerminfoFormat& format);

}  // namespace caserun
