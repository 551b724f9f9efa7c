// Build tool: turns an 8 x 8 PC console font in the PSF1 form into the C++
// source of the graphics layer's built-in bitmap font (bitmap_font.h).
//
//   make_bitmap_font INPUT.psf OUTPUT.cpp
//
// PSF1: the bytes 36h 04h, a mode byte, the glyph height in bytes (8 here),
// then the glyphs, one byte per row, the top row first, bit 7 the leftmost
// pixel. Printable ASCII sits at its own index.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

namespace {

constexpr int first_code = 32;
constexpr int last_code = 126;
constexpr int glyph_rows = 8;
constexpr std::size_t header_size = 4;

bool is_usable_psf(const std::vector<unsigned char>& bytes)
{
    return bytes.size() >= header_size + (last_code + 1) * glyph_rows && bytes[0] == 0x36 && bytes[1] == 0x04 &&
           bytes[3] == glyph_rows;
}

void write_source(std::ostream& output, const std::vector<unsigned char>& bytes)
{
    output << "// Generated at build time from an 8 x 8 console font of Debian's\n"
              "// console-setup-linux by make_bitmap_font; do not edit.\n"
              "#include \"platform/bgi/bitmap_font.h\"\n\n"
              "const std::uint8_t bitmap_font_rows[bitmap_font_glyphs][bitmap_font_size] = {\n";
    for (int code = first_code; code <= last_code; ++code) {
        output << "    {";
        for (int row = 0; row < glyph_rows; ++row) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", bytes[header_size + code * glyph_rows + row]);
            output << hex << (row + 1 < glyph_rows ? ", " : "");
        }
        output << "},  // " << code << '\n';
    }
    output << "};\n";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: make_bitmap_font INPUT.psf OUTPUT.cpp\n";
        return 2;
    }
    std::ifstream input(argv[1], std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    if (!is_usable_psf(bytes)) {
        std::cerr << "make_bitmap_font: " << argv[1] << " is not an 8 x 8 PSF1 font\n";
        return 1;
    }
    std::ofstream output(argv[2]);
    write_source(output, bytes);
    output.close();
    if (!output) {
        std::cerr << "make_bitmap_font: cannot write " << argv[2] << '\n';
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
