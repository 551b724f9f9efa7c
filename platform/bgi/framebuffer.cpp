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

namespace {

// Bresenham's line: steps along the longer axis, one pixel per step, each
// pixel handed to `plot`.
template <typename Plot> void walk_line(int x0, int y0, int x1, int y1, Plot plot)
{
    int dx = std::abs(x1 - x0);
    int dy = -std::abs(y1 - y0);
    int step_x = x0 < x1 ? 1 : -1;
    int step_y = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        plot(x0, y0);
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

}  // namespace

void draw_line(Framebuffer& framebuffer, int x0, int y0, int x1, int y1, std::uint8_t entry)
{
    walk_line(x0, y0, x1, y1, [&](int x, int y) { put_pixel(framebuffer, x, y, entry); });
}

// ---- Pixel sets ----

void add_line_pixels(PixelSet& pixels, int x0, int y0, int x1, int y1)
{
    walk_line(x0, y0, x1, y1, [&](int x, int y) { pixels.offsets.push_back(PixelOffset{x, y}); });
}

void finish_pixel_set(PixelSet& pixels)
{
    std::vector<PixelOffset>& offsets = pixels.offsets;
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    pixels.box = ChangedArea{};
    for (const PixelOffset& offset : offsets)
        include_in_area(pixels.box, offset.x, offset.y);
}

// A set wholly on the screen is written without a test per pixel, and its
// box, moved, is what changed; at an edge each pixel is clipped on its own.
void put_pixel_set(Framebuffer& framebuffer, int x, int y, const PixelSet& pixels, std::uint8_t entry)
{
    const ChangedArea& box = pixels.box;
    if (is_area_empty(box))
        return;
    if (!is_on_screen(framebuffer, x + box.left, y + box.top) ||
        !is_on_screen(framebuffer, x + box.right, y + box.bottom)) {
        for (const PixelOffset& offset : pixels.offsets)
            put_pixel(framebuffer, x + offset.x, y + offset.y, entry);
        return;
    }
    std::uint8_t* origin = framebuffer.pixels.data() + static_cast<std::ptrdiff_t>(y) * framebuffer.width + x;
    for (const PixelOffset& offset : pixels.offsets)
        origin[static_cast<std::ptrdiff_t>(offset.y) * framebuffer.width + offset.x] = entry;
    include_in_area(framebuffer.changed, x + box.left, y + box.top);
    include_in_area(framebuffer.changed, x + box.right, y + box.bottom);
}
