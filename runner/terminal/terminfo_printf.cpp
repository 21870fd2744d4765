/*
 * Builds the text of one conversion in steps: sign or base prefix, digits, precision, then padding
 * to the width. Prefix and body stay apart until the padding, because zeros go between them but
 * blanks go outside.
 */
#include "runner/terminal/terminfo_printf.h"

namespace caserun {
namespace {

std::string digits_of(std::uint32_t value, unsigned base, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    // The test comes last so that 0 still gives one digit.
    do {
        text.insert(text.begin(), digits[value % base]);
        value /= base;
    } while (value != 0);
    return text;
}

std::string padded(std::string prefix, std::string body, const TerminfoFormat& format,
                   bool zeros_allowed) {
    std::size_t length = prefix.size() + body.size();
    if (length >= format.width)
        return prefix + body;
    // With width 6, "-" and "42" leave a fill of 3: "-42   " left aligned, "-00042" with zeros, "
    // -42" otherwise.
    std::size_t fill = format.width - length;
    if (format.left_align)
        return prefix + body + std::string(fill, ' ');
    if (zeros_allowed && format.zero_pad)
        return prefix + std::string(fill, '0') + body;
    return std::string(fill, ' ') + prefix + body;
}

}  // namespace

std::string format_terminfo_number(std::int32_t value, const TerminfoFormat& format) {
    std::string prefix;
    std::uint32_t magnitude = static_cast<std::uint32_t>(value);
    unsigned base = 10;
    if (format.conversion == 'd') {
        if (value < 0) {
            prefix = "-";
            // Negating the unsigned value avoids signed overflow: the lowest value, -2147483648,
            // gives 2147483648.
            magnitude = 0u - magnitude;
        } else if (format.plus_sign) {
            prefix = "+";
        } else if (format.space_sign) {
            prefix = " ";
        }
    } else {
        base = format.conversion == 'o' ? 8 : 16;
    }
    std::string digits = digits_of(magnitude, base, format.conversion == 'X');
    if (format.precision) {
        if (*format.precision == 0 && magnitude == 0)
            digits.clear();
        if (digits.size() < *format.precision) {
            digits.insert(0, *format.precision - digits.size(), '0');
        }
    }
    if (format.alternate) {
        // Runs after the precision, whose zeros count: 8 with precision 3 is already "010" and
        // gets no further zero, while a cleared 0 becomes "0" again.
        if (base == 8 && (digits.empty() || digits.front() != '0'))
            digits.insert(0, "0");
        if (base == 16 && magnitude != 0)
            prefix = format.conversion == 'X' ? "0X" : "0x";
    }
    // As in printf, a precision turns the `0` flag off for numbers.
    return padded(prefix, digits, format, !format.precision.has_value());
}

std::string format_terminfo_text(std::string_view text, const TerminfoFormat& format) {
    // The cut counts bytes, so it can fall inside a multi-byte character.
    if (format.precision && text.size() > *format.precision) {
        text = text.substr(0, *format.precision);
    }
    return padded("", std::string(text), format, false);
}

}  // namespace caserun
