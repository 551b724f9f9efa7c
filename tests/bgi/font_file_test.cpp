// Reading the stroked font file and the display driver file: the generated
// SIMP.CHR, the shipped EGAVGA.BGI, and files that must be refused.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/bgi/driver_file.h"
#include "platform/bgi/stroked_font.h"
#include "tests/support/case_name.h"

namespace {

// Checks parse_stroked_font and parse_display_driver by the verdict they return and the structure
// they fill. Each parser gets the real file, read whole from LOGO_FILES_DIR, and then a table of
// short texts for which only the verdict is compared. A file that cannot be opened reads as an
// empty string, which both parsers must refuse, so a test on a real file stops at its first
// assertion instead of checking an unfilled structure.
std::string read_built_file(const char* name)
{
    std::ifstream file(std::string(LOGO_FILES_DIR) + "/" + name, std::ios::binary);
    // Stream buffer iterators copy each byte as it is; formatted reading would drop the blanks and
    // line ends that the parsers depend on.
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// ---- SIMP.CHR ----

TEST(SimpFont, HoldsRomanSimplexForPrintableAscii)
{
    StrokedFont font;
    ASSERT_TRUE(parse_stroked_font(read_built_file("SIMP.CHR"), font));
    EXPECT_EQ(font.name, "SIMP");
    EXPECT_EQ(font.top, -12);
    EXPECT_EQ(font.baseline, 9);
    for (int code = 32; code <= 126; ++code)
        EXPECT_TRUE(font.glyphs[code].present) << "code " << code;
    // rowmans.jhf, 'A': "I[RFJ[ RRFZ[ RMTWT".
    const StrokedGlyph& a = font.glyphs['A'];
    // Hershey coordinates are letters counted from 'R': 'I' is 73 - 82 = -9 and '[' is 91 - 82 =
    // 9. The first stroke "RFJ[" is thus (0,-12) to (-8,9), and " R" lifts the pen between
    // strokes. Y grows downwards, so the top of the letter is negative.
    EXPECT_EQ(a.left, -9);
    EXPECT_EQ(a.right, 9);
    // Fatal on a mismatch, because the next lines index strokes 0 to 2.
    ASSERT_EQ(a.strokes.size(), 3u);
    EXPECT_EQ(a.strokes[0], (std::vector<FontPoint>{{0, -12}, {-8, 9}}));
    EXPECT_EQ(a.strokes[1], (std::vector<FontPoint>{{0, -12}, {8, 9}}));
    EXPECT_EQ(a.strokes[2], (std::vector<FontPoint>{{-5, 2}, {5, 2}}));
    // The space: "JZ", bearings only.
    EXPECT_EQ(font.glyphs[' '].right - font.glyphs[' '].left, 16);
    // 'J' is -8 and 'Z' is 8, which gives the width of 16. A glyph can therefore be present and
    // still have no strokes.
    EXPECT_TRUE(font.glyphs[' '].strokes.empty());
}

struct FontTextCase {
    const char* name;
    // Ends at the first zero byte, so a text with zeros inside it cannot be a case here.
    const char* text;
    bool usable;

    // GoogleTest finds this through argument-dependent lookup and prints the case by name; without
    // it a failure would show the raw bytes of the struct.
    friend void PrintTo(const FontTextCase& c, std::ostream* out) { *out << c.name; }
};

class FontTextTest : public ::testing::TestWithParam<FontTextCase> { };

TEST_P(FontTextTest, IsUsableOnlyWhenWellFormed)
{
    StrokedFont font;
    EXPECT_EQ(parse_stroked_font(GetParam().text, font), GetParam().usable);
}

// A glyph line holds the code, the left and right bearings, then x,y points, with a bar between
// strokes. Most refused texts are a usable one with a single defect, so that nothing else can
// explain the refusal: "header_not_first" has all three kinds of line and only their order is
// wrong. A bar needs a stroke on both sides, but one point is enough for a stroke, as "1,1" shows.
INSTANTIATE_TEST_SUITE_P(
    Texts, FontTextTest,
    ::testing::Values(
        FontTextCase{"minimal", "stroked-font T\nheight -2 3\nglyph 65 -1 1 0,-2 0,3\n", true},
        FontTextCase{"comments_blank_lines_and_crlf",
                     "# a font\r\n\r\nstroked-font T\r\nheight -2 3\r\nglyph 65 -1 1 0,-2 0,3 | 1,1\r\n", true},
        FontTextCase{"empty", "", false}, FontTextCase{"binary", "PK\x01\x02\x7f junk", false},
        FontTextCase{"header_not_first", "height -2 3\nstroked-font T\nglyph 65 -1 1 0,0\n", false},
        FontTextCase{"no_height", "stroked-font T\nglyph 65 -1 1 0,0\n", false},
        FontTextCase{"no_glyph", "stroked-font T\nheight -2 3\n", false},
        FontTextCase{"bad_point", "stroked-font T\nheight -2 3\nglyph 65 -1 1 0;0\n", false},
        FontTextCase{"point_out_of_range", "stroked-font T\nheight -2 3\nglyph 65 -1 1 200,0\n", false},
        FontTextCase{"code_out_of_range", "stroked-font T\nheight -2 3\nglyph 256 -1 1 0,0\n", false},
        FontTextCase{"glyph_twice", "stroked-font T\nheight -2 3\nglyph 65 -1 1 0,0\nglyph 65 -1 1 0,0\n", false},
        FontTextCase{"right_before_left", "stroked-font T\nheight -2 3\nglyph 65 1 -1 0,0\n", false},
        FontTextCase{"leading_bar", "stroked-font T\nheight -2 3\nglyph 65 -1 1 | 0,0\n", false},
        FontTextCase{"trailing_bar", "stroked-font T\nheight -2 3\nglyph 65 -1 1 0,0 |\n", false},
        FontTextCase{"unknown_item", "stroked-font T\nheight -2 3\nwidth 4\nglyph 65 -1 1 0,0\n", false}),
    CaseName());

// ---- EGAVGA.BGI ----

// The standard EGA colours, entries 0 to 15.
const Palette ega_colours = {{{0, 0, 0},
                              {0, 0, 170},
                              {0, 170, 0},
                              {0, 170, 170},
                              {170, 0, 0},
                              {170, 0, 170},
                              {170, 85, 0},
                              {170, 170, 170},
                              {85, 85, 85},
                              {85, 85, 255},
                              {85, 255, 85},
                              {85, 255, 255},
                              {255, 85, 85},
                              {255, 85, 255},
                              {255, 255, 85},
                              {255, 255, 255}}};

TEST(EgaVgaDriver, OffersVgaHighResolutionInTheEgaColours)
{
    DisplayDriver driver;
    ASSERT_TRUE(parse_display_driver(read_built_file("EGAVGA.BGI"), driver));
    EXPECT_EQ(driver.name, "EGAVGA");
    const GraphicsMode* mode = find_graphics_mode(driver, 2);
    // Fatal, since the pointer is dereferenced right after.
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->width, 640);
    EXPECT_EQ(mode->height, 480);
    EXPECT_EQ(driver.palette, ega_colours);
    // A mode number that the driver does not list gives a null pointer, not the nearest mode.
    EXPECT_EQ(find_graphics_mode(driver, 3), nullptr);
}

TEST(EgaVgaDriver, ShowsAColourInThePaletteEntryOfItsLowFourBits)
{
    // Only the low four bits count: 45 is 32 + 13 and shows in entry 13, while 16 and 32 have none
    // of those bits set and fall on entry 0.
    const std::pair<int, int> colour_entries[] = {{0, 0},  {15, 15}, {16, 0},  {32, 0},
                                                  {33, 1}, {45, 13}, {46, 14}, {255, 15}};
    for (auto [colour, entry] : colour_entries)
        EXPECT_EQ(palette_entry_of_colour(colour), entry) << "colour " << colour;
}

// Gives the palette lines for entries 0 to entries - 1. With 16 the palette is complete; with 15
// the last entry is left for the case to omit or to spoil.
std::string palette_lines(int entries)
{
    std::string lines;
    for (int entry = 0; entry < entries; ++entry)
        lines += "palette " + std::to_string(entry) + " 1 2 3\n";
    return lines;
}

struct DriverTextCase {
    const char* name;
    // Owns its text, because the cases are joined at run time and one of them contains zero bytes.
    std::string text;
    bool usable;

    friend void PrintTo(const DriverTextCase& c, std::ostream* out) { *out << c.name; }
};

class DriverTextTest : public ::testing::TestWithParam<DriverTextCase> { };

TEST_P(DriverTextTest, IsUsableOnlyWhenWellFormed)
{
    DisplayDriver driver;
    EXPECT_EQ(parse_display_driver(GetParam().text, driver), GetParam().usable);
}

// The palette must name each of the 16 entries exactly once, and a mode number may not repeat even
// with another size. In "intensity_out_of_range" entry 15 is present, so the value 256 is the only
// fault. The explicit length 6 in "binary" keeps the two zero bytes, at which a plain literal
// would end.
INSTANTIATE_TEST_SUITE_P(
    Texts, DriverTextTest,
    ::testing::Values(
        DriverTextCase{"minimal", "bgi-driver X\nmode 2 640 480 16\n" + palette_lines(16), true},
        DriverTextCase{"empty", "", false}, DriverTextCase{"binary", std::string("pk\x08\x08\0\0", 6), false},
        DriverTextCase{"no_mode", "bgi-driver X\n" + palette_lines(16), false},
        DriverTextCase{"palette_entry_missing", "bgi-driver X\nmode 2 640 480 16\n" + palette_lines(15), false},
        DriverTextCase{"palette_entry_twice",
                       "bgi-driver X\nmode 2 640 480 16\n" + palette_lines(16) + "palette 3 0 0 0\n", false},
        DriverTextCase{"intensity_out_of_range",
                       "bgi-driver X\nmode 2 640 480 16\n" + palette_lines(15) + "palette 15 256 0 0\n", false},
        DriverTextCase{"mode_twice", "bgi-driver X\nmode 2 640 480 16\nmode 2 640 350 16\n" + palette_lines(16), false},
        DriverTextCase{"mode_not_16_colours", "bgi-driver X\nmode 2 640 480 256\n" + palette_lines(16), false},
        DriverTextCase{"mode_without_height", "bgi-driver X\nmode 2 640 16\n" + palette_lines(16), false},
        DriverTextCase{"header_missing", "mode 2 640 480 16\n" + palette_lines(16), false}),
    CaseName());

}  // namespace
