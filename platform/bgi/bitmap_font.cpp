// ---- Text in the built-in 8 x 8 bitmap font ----
#include "platform/bgi/bitmap_font.h"

namespace {

void draw_bitmap_glyph(Framebuffer& framebuffer, int x, int y, int size, const std::uint8_t* rows, std::uint8_t entry)
{
    for (int row = 0; row < bitmap_font_size; ++row)
        for (int column = 0; column < bitmap_font_size; ++column)
            if (rows[row] & (0x80 >> column))
                fill_block(framebuffer, x + column * size, y + row * size, size, size, entry);
}

}  // namespace

void draw_bitmap_text(Framebuffer& framebuffer, int x, int y, int size, std::string_view text, std::uint8_t entry)
{
    for (char c : text) {
        int index = static_cast<unsigned char>(c) - bitmap_font_first_code;
        if (index >= 0 && index < bitmap_font_glyphs)
            draw_bitmap_glyph(framebuffer, x, y, size, bitmap_font_rows[index], entry);
        x += bitmap_font_size * size;
    }
}
