// ---- Stroked fonts: reading the font file and drawing scaled glyphs ----
#include "platform/bgi/stroked_font.h"

#include "platform/bgi/text_items.h"

namespace {

constexpr int min_unit = -128;
constexpr int max_unit = 127;

// ---- Reading ----

bool parse_point(std::string_view word, FontPoint& point)
{
    std::size_t comma = word.find(',');
    return comma != std::string_view::npos && parse_number(word.substr(0, comma), min_unit, max_unit, point.x) &&
           parse_number(word.substr(comma + 1), min_unit, max_unit, point.y);
}

bool parse_glyph(const std::vector<std::string_view>& words, StrokedFont& font)
{
    int code = 0;
    StrokedGlyph glyph;
    glyph.present = true;
    if (words.size() < 4 || !parse_number(words[1], 0, 255, code) ||
        !parse_number(words[2], min_unit, max_unit, glyph.left) ||
        !parse_number(words[3], min_unit, max_unit, glyph.right) || glyph.right < glyph.left ||
        font.glyphs[code].present)
        return false;
    std::vector<FontPoint> stroke;
    for (std::size_t i = 4; i < words.size(); ++i) {
        if (words[i] == "|") {
            if (stroke.empty())
                return false;
            glyph.strokes.push_back(std::move(stroke));
            stroke.clear();
            continue;
        }
        FontPoint point;
        if (!parse_point(words[i], point))
            return false;
        stroke.push_back(point);
    }
    if (!stroke.empty())
        glyph.strokes.push_back(std::move(stroke));
    else if (!glyph.strokes.empty())
        return false;  // a trailing '|'
    font.glyphs[code] = std::move(glyph);
    return true;
}

bool parse_font_line(const std::vector<std::string_view>& words, StrokedFont& font, bool& has_height)
{
    if (font.name.empty()) {
        if (words.size() != 2 || words[0] != "stroked-font")
            return false;
        font.name = words[1];
        return true;
    }
    if (words[0] == "height") {
        has_height = words.size() == 3 && !has_height && parse_number(words[1], min_unit, max_unit, font.top) &&
                     parse_number(words[2], min_unit, max_unit, font.baseline);
        return has_height;
    }
    return words[0] == "glyph" && parse_glyph(words, font);
}

// ---- Scaling ----

// Pixels for `units` font units at character size `size`, rounded to the
// nearest pixel.
int scale_units(int units, int size)
{
    int numerator = 2 * units * size + stroked_font_design_size;
    int denominator = 2 * stroked_font_design_size;
    int quotient = numerator / denominator;
    return numerator % denominator < 0 ? quotient - 1 : quotient;
}

}  // namespace

bool parse_stroked_font(std::string_view text, StrokedFont& font)
{
    font = StrokedFont{};
    bool has_height = false;
    bool has_glyph = false;
    while (!text.empty()) {
        std::vector<std::string_view> words = split_words(take_line(text));
        if (is_blank_or_comment(words))
            continue;
        if (!parse_font_line(words, font, has_height))
            return false;
        has_glyph = has_glyph || words[0] == "glyph";
    }
    return has_height && has_glyph;
}

// ---- Drawing ----

PixelSet stroked_text_pixels(const StrokedFont& font, int size, std::string_view text)
{
    PixelSet pixels;
    int pen = 0;  // font units from the text's left edge to the glyph's left bearing
    for (char c : text) {
        const StrokedGlyph& glyph = font.glyphs[static_cast<unsigned char>(c)];
        if (!glyph.present)
            continue;
        for (const std::vector<FontPoint>& stroke : glyph.strokes) {
            int last_x = scale_units(pen + stroke[0].x - glyph.left, size);
            int last_y = scale_units(stroke[0].y - font.top, size);
            add_line_pixels(pixels, last_x, last_y, last_x, last_y);
            for (std::size_t i = 1; i < stroke.size(); ++i) {
                int next_x = scale_units(pen + stroke[i].x - glyph.left, size);
                int next_y = scale_units(stroke[i].y - font.top, size);
                add_line_pixels(pixels, last_x, last_y, next_x, next_y);
                last_x = next_x;
                last_y = next_y;
            }
        }
        pen += glyph.right - glyph.left;
    }
    finish_pixel_set(pixels);
    return pixels;
}

void draw_stroked_text(Framebuffer& framebuffer, const StrokedFont& font, int x, int y, int size, std::string_view text,
                       std::uint8_t entry)
{
    put_pixel_set(framebuffer, x, y, stroked_text_pixels(font, size, text), entry);
}

int stroked_text_width(const StrokedFont& font, int size, std::string_view text)
{
    int units = 0;
    for (char c : text) {
        const StrokedGlyph& glyph = font.glyphs[static_cast<unsigned char>(c)];
        if (glyph.present)
            units += glyph.right - glyph.left;
    }
    return scale_units(units, size);
}
