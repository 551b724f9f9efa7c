// The box around the lit pixels of a framebuffer, for tests of drawing.
#pragma once

#include <algorithm>

#include "platform/bgi/framebuffer.h"

struct Box {
    int left = 1 << 20;
    int top = 1 << 20;
    int right = -(1 << 20);
    int bottom = -(1 << 20);
    int lit = 0;  // pixels that are not 0
};

inline Box lit_box(const Framebuffer& framebuffer)
{
    Box box;
    for (int y = 0; y < framebuffer.height; ++y)
        for (int x = 0; x < framebuffer.width; ++x)
            if (pixel_at(framebuffer, x, y) != 0) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
                ++box.lit;
            }
    return box;
}
