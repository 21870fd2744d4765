/*
 * Packs two palette colours into a console attribute and back, with the foreground in the low four
 * bits and the background in the next four.
 */
#include "runner/terminal/console_attributes.h"

namespace caserun {
namespace {

// Palette colour 0 to 7 to console bits; the table is its own inverse.
constexpr std::uint16_t palette_bits[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Colour 9 looks up entry 1, which is 4, and adds 8 for 12; `colour_of` turns 12 back into 9.
std::uint16_t bits_of(int colour) {
    return static_cast<std::uint16_t>(palette_bits[static_cast<unsigned>(colour) & 7u] +
                                      (colour > 7 ? 8 : 0));
}

int colour_of(unsigned bits) {
    return palette_bits[bits & 7u] + ((bits & 8u) != 0 ? 8 : 0);
}

}  // namespace

std::uint16_t console_attribute_of(ConsoleColours colours) {
    return static_cast<std::uint16_t>((bits_of(colours.background) << 4) +
                                      bits_of(colours.foreground));
}

ConsoleColours console_colours_of(std::uint16_t attribute) {
    return {colour_of(attribute & 0xFu), colour_of((attribute >> 4) & 0xFu)};
}

}  // namespace caserun
