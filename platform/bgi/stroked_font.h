// Stroked fonts: glyphs drawn as polylines, scaled to the character size.
//
// Font file (SIMP.CHR and the like), plain text, one item per line; empty
// lines and lines starting with '#' are skipped:
//
//   stroked-font NAME              the first item
//   height TOP BASELINE            font units (y grows downward) of the text's
//                                  top edge and of its baseline
//   glyph CODE LEFT RIGHT STROKES  one per character: code 0-255, left and
//                                  right bearing (the advance is RIGHT - LEFT,
//                                  at least 0), then the strokes, separated
//                                  by '|', each a polyline of x,y points
//
// Every number is a whole number from -128 to 127 (codes 0-255). Anything
// else makes the whole file unusable.
//
// Scaling: character size 4 draws one font unit as one pixel, and every size
// step adds a quarter of that (size 5 is 5/4). The text's top-left corner is
// the position given: font unit TOP lies on its top row, the first glyph's
// LEFT bearing on its left column.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bgi/framebuffer.h"

struct FontPoint {
    int x = 0;
    int y = 0;
    bool operator==(const FontPoint&) const = default;
};

struct StrokedGlyph {
    bool present = false;
    int left = 0;
    int right = 0;
    std::vector<std::vector<FontPoint>> strokes;
};

struct StrokedFont {
    std::string name;
    int top = 0;
    int baseline = 0;
    std::vector<StrokedGlyph> glyphs = std::vector<StrokedGlyph>(256);
};

constexpr int stroked_font_design_size = 4;

// Reads a font file's text into `font`. Returns false, `font` unspecified,
// when the text is not a usable font (see the format above).
bool parse_stroked_font(std::string_view text, StrokedFont& font);

// The pixels of `text` drawn with its top-left corner at (0, 0) at
// character size `size`, which draw_stroked_text sets.
PixelSet stroked_text_pixels(const StrokedFont& font, int size, std::string_view text);

// Draws `text` with its top-left corner at (x, y) at character size `size`;
// characters the font lacks advance by nothing.
void draw_stroked_text(Framebuffer& framebuffer, const StrokedFont& font, int x, int y, int size, std::string_view text,
                       std::uint8_t entry);

// Width in pixels of `text` at character size `size`.
int stroked_text_width(const StrokedFont& font, int size, std::string_view text);
