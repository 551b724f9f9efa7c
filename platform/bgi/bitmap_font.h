// The built-in 8 x 8 bitmap font, used when no stroked font is selected or
// the stroked font file cannot be used. Its glyphs (printable ASCII) are
// generated at build time from a console font of Debian's console-setup-linux.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/bgi/framebuffer.h"

constexpr int bitmap_font_first_code = 32;
constexpr int bitmap_font_glyphs = 95;  // codes 32 to 126
constexpr int bitmap_font_size = 8;     // pixels per side at character size 1

// One byte per row, top row first, bit 7 the leftmost pixel.
extern const std::uint8_t bitmap_font_rows[bitmap_font_glyphs][bitmap_font_size];

// Draws `text` with its top-left corner at (x, y), each font pixel as a
// size x size block, 8 x size pixels per character; codes outside 32 to 126
// advance blank.
void draw_bitmap_text(Framebuffer& framebuffer, int x, int y, int size, std::string_view text, std::uint8_t entry);
