/*
 * Checks the translation between palette colour numbers and Windows console attributes in both
 * directions. Each table row is converted to an attribute and back, so the two functions must be
 * inverses for these pairs.
 */
#include "runner/terminal/console_attributes.h"

#include <gtest/gtest.h>

namespace caserun {
namespace {

TEST(ConsoleAttributes, MapPaletteColoursToConsoleBits) {
    struct Row {
        int foreground;
        int background;
        std::uint16_t attribute;
    };
    // Red and blue swap bits: palette 1 is console 4, and 4 is 1. Bright colours add 8, and the
    // background takes the upper four bits, so 1 on 9 gives 0xC4.
    const Row rows[] = {
        {7, 0, 0x07},  {0, 0, 0x00},  {1, 0, 0x04},  {2, 0, 0x02},  {3, 0, 0x06},
        {4, 0, 0x01},  {5, 0, 0x05},  {6, 0, 0x03},  {9, 0, 0x0C},  {10, 0, 0x0A},
        {11, 0, 0x0E}, {12, 0, 0x09}, {15, 0, 0x0F}, {8, 0, 0x08},  {7, 1, 0x47},
        {2, 4, 0x12},  {3, 6, 0x36},  {1, 9, 0xC4},  {0, 15, 0xF0}, {14, 13, 0xDB},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(console_attribute_of({row.foreground, row.background}), row.attribute)
            << row.foreground << " on " << row.background;
        ConsoleColours read = console_colours_of(row.attribute);
        EXPECT_EQ(read.foreground, row.foreground) << std::hex << row.attribute;
        EXPECT_EQ(read.background, row.background) << std::hex << row.attribute;
    }
}

// Only the colour bits count when reading; the console's other flags are dropped.
TEST(ConsoleAttributes, ReadingIgnoresTheUpperFlags) {
    // In 0x1E the low digit E is bright 6, which is palette 11, and the high digit 1 is palette 4.
    ConsoleColours read = console_colours_of(0x8000 | 0x0400 | 0x1E);
    EXPECT_EQ(read.foreground, 11);
    EXPECT_EQ(read.background, 4);
}

}  // namespace
}  // namespace caserun
