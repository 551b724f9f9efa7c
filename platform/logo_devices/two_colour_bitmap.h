// An area of the framebuffer that holds at most two palette entries, as a
// bitmap of one bit a window pixel, as the logo's drawings go to the X
// server.
#pragma once

#include <cstdint>

#include "platform/bgi/framebuffer.h"

struct BitmapLayout {
    int scale = 1;                  // window pixels a framebuffer pixel, each way
    bool first_pixel_high = false;  // a byte's first pixel in its high bit
    int bytes_per_line = 0;         // at least the area's width times scale, in bits
};

// Sets the bits of `bits` (the area's rows times scale, each bytes_per_line
// long, all zero) where the framebuffer holds another entry than the area's
// first pixel, its background. The entries are the low four bits of a
// pixel. False when the area holds more than two entries; `background` and
// `foreground` (equal when only one is there) are the two.
bool make_two_colour_bitmap(const Framebuffer& framebuffer, const ChangedArea& area, const BitmapLayout& layout,
                            char* bits, std::uint8_t& background, std::uint8_t& foreground);
