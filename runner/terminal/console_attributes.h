#pragma once
// Palette colour numbers and the Windows console's text-attribute bits, which order red and
// blue the other way round.

#include <cstdint>

namespace caserun {

/// A foreground and a background colour number (0 to 15).
struct ConsoleColours {
    int foreground = 7;
    int background = 0;
};

/// The text attribute showing `colours`: background bits shifted left by 4, 128 for a bright
/// background, foreground bits, 8 for a bright foreground.
std::uint16_t console_attribute_of(ConsoleColours colours);

/// The colours of the low eight bits of a text attribute.
ConsoleColours console_colours_of(std::uint16_t attribute);

}  // namespace caserun
