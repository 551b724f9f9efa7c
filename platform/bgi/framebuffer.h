// The graphics screen in memory: one palette entry (0-15) per pixel, rows
// from the top, and the area changed since it was last shown.
#pragma once

#include <compare>
#include <cstdint>
#include <vector>

// A rectangle of pixels, edges included; empty when right < left.
struct ChangedArea {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;
};

// A drawing's pixels relative to where it is placed, each once, and the
// box around them, so that a drawing repeated at other places is traced once.
struct PixelOffset {
    int x = 0;
    int y = 0;
    auto operator<=>(const PixelOffset&) const = default;
};

struct PixelSet {
    std::vector<PixelOffset> offsets;
    ChangedArea box;  // empty for no pixels
};

struct Framebuffer {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height palette entries
    ChangedArea changed;
};

// ---- Set-up and reading ----

// Makes the screen width x height, every pixel entry 0, and all of it changed.
void reset_framebuffer(Framebuffer& framebuffer, int width, int height);

// The entry at (x, y); 0 outside the screen.
std::uint8_t pixel_at(const Framebuffer& framebuffer, int x, int y);

bool is_area_empty(const ChangedArea& area);
void forget_changes(Framebuffer& framebuffer);

// ---- Drawing, clipped at the screen's edges ----

void put_pixel(Framebuffer& framebuffer, int x, int y, std::uint8_t entry);
void fill_block(Framebuffer& framebuffer, int x, int y, int width, int height, std::uint8_t entry);
// A one-pixel line from (x0, y0) to (x1, y1), both ends included.
void draw_line(Framebuffer& framebuffer, int x0, int y0, int x1, int y1, std::uint8_t entry);

// ---- Pixel sets ----

// Adds the pixels that draw_line would set.
void add_line_pixels(PixelSet& pixels, int x0, int y0, int x1, int y1);
// Drops repeated pixels and sets the box; call once all are added.
void finish_pixel_set(PixelSet& pixels);
// Sets the pixels of the set placed at (x, y) to `entry`, as put_pixel
// would each of them.
void put_pixel_set(Framebuffer& framebuffer, int x, int y, const PixelSet& pixels, std::uint8_t entry);
