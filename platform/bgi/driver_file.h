// Display driver files (EGAVGA.BGI and the like): the graphics modes a driver
// offers and the palette it shows colour numbers in.
//
// Plain text, one item per line; empty lines and lines starting with '#' are
// skipped:
//
//   bgi-driver NAME                      the first item
//   mode NUMBER WIDTH HEIGHT COLOURS     one per graphics mode; COLOURS is 16
//   palette ENTRY RED GREEN BLUE         16 lines, entries 0 to 15, each
//                                        intensity 0-255
//
// A colour number selects the palette entry given by its low four bits, as
// 16-colour hardware does. Anything else (an unknown item, a number out of
// range, a mode given twice, a palette entry missing) makes the whole file
// unusable.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct RgbColour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const RgbColour&) const = default;
};

using Palette = std::array<RgbColour, 16>;

struct GraphicsMode {
    int number = 0;
    int width = 0;
    int height = 0;
};

struct DisplayDriver {
    std::string name;
    std::vector<GraphicsMode> modes;
    Palette palette;
};

// Reads a driver file's text into `driver`. Returns false, `driver`
// unspecified, when the text is not a usable driver.
bool parse_display_driver(std::string_view text, DisplayDriver& driver);

// The mode of that number, or nullptr.
const GraphicsMode* find_graphics_mode(const DisplayDriver& driver, int number);

// The palette entry that a colour number is shown in.
std::uint8_t palette_entry_of_colour(int colour);
