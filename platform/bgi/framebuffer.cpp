// ---- The in-memory graphics screen and its clipped drawing ----
#include "platform/bgi/framebuffer.h"

#include <algorithm>
#include <cstdlib>

namespace {

void include_in_area(ChangedArea& area, int x, int y)
{
    if (is_area_empty(area)) {
        area = ChangedArea{x, y, x, y};
        return;
    }
    area.left = std::min(area.left, x);
    area.top = std::min(area.top, y);
    area.right = std::max(area.right, x);
    area.bottom = std::max(area.bottom, y);
}

bool is_on_screen(const Framebuffer& framebuffer, int x, int y)
{
    return x >= 0 && y >= 0 && x < framebuffer.width && y < framebuffer.height;
}

}  // namespace

// ---- Set-up and reading ----

void reset_framebuffer(Framebuffer& framebuffer, int width, int height)
{
    framebuffer.width = width;
    framebuffer.height = height;
    framebuffer.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    framebuffer.changed = ChangedArea{0, 0, width - 1, height - 1};
}

std::uint8_t pixel_at(const Framebuffer& framebuffer, int x, int y)
{
    if (!is_on_screen(framebuffer, x, y))
        return 0;
    return framebuffer.pixels[static_cast<std::size_t>(y) * framebuffer.width + x];
}

bool is_area_empty(const ChangedArea& area)
{
    return area.right < area.left || area.bottom < area.top;
}

void forget_changes(Framebuffer& framebuffer)
{
    framebuffer.changed = ChangedArea{};
}

// ---- Drawing ----

void put_pixel(Framebuffer& framebuffer, int x, int y, std::uint8_t entry)
{
    if (!is_on_screen(framebuffer, x, y))
        return;
    framebuffer.pixels[static_cast<std::size_t>(y) * framebuffer.width + x] = entry;
    include_in_area(framebuffer.changed, x, y);
}

void fill_block(Framebuffer& framebuffer, int x, int y, int width, int height, std::uint8_t entry)
{
    for (int row = y; row < y + height; ++row)
        for (int column = x; column < x + width; ++column)
            put_pixel(framebuffer, column, row, entry);
}

// Bresenham's line: steps along the longer axis, one pixel per step.
void draw_line(Framebuffer& framebuffer, int x0, int y0, int x1, int y1, std::uint8_t entry)
{
    int dx = std::abs(x1 - x0);
    int dy = -std::abs(y1 - y0);
    int step_x = x0 < x1 ? 1 : -1;
    int step_y = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        put_pixel(framebuffer, x0, y0, entry);
        if (x0 == x1 && y0 == y1)
            return;
        int doubled = 2 * error;
        if (doubled >= dy) {
            error += dy;
            x0 += step_x;
        }
        if (doubled <= dx) {
            error += dx;
            y0 += step_y;
        }
    }
}
