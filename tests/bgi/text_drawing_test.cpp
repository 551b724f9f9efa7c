// Text drawn into the framebuffer in the stroked font SIMP (the generated
// SIMP.CHR) and in the built-in 8 x 8 bitmap font, clipped at the edges.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/bgi/bitmap_font.h"
#include "platform/bgi/stroked_font.h"
#include "tests/bgi/lit_box.h"
#include "tests/support/case_name.h"

namespace {

// Reads and parses the file at the first call and hands out the same font afterwards. After a
// failed parse loaded stays false, so the next call tries again; the tests check for an empty name
// before they rely on the font.
const StrokedFont& simp_font()
{
    static StrokedFont font;
    static bool loaded = false;
    if (!loaded) {
        // LOGO_FILES_DIR is a string literal that the compiler joins with the file name. A file
        // that cannot be opened gives an empty text, which is left to the parser to judge.
        std::ifstream file(LOGO_FILES_DIR "/SIMP.CHR", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        loaded = parse_stroked_font(text, font);
    }
    return font;
}

enum class Font { bitmap, stroked };

// The logo's text as the logo draws it: the stroked font at size 5, or the
// bitmap font at size 1.
void draw_logo_text(Framebuffer& framebuffer, Font font, int x, int y, std::uint8_t entry)
{
    if (font == Font::stroked)
        draw_stroked_text(framebuffer, simp_font(), x, y, 5, "NOLBEX", entry);
    else
        draw_bitmap_text(framebuffer, x, y, 1, "NOLBEX", entry);
}

Framebuffer blank_screen()
{
    Framebuffer framebuffer;
    reset_framebuffer(framebuffer, 640, 480);
    return framebuffer;
}

class TextDrawingTest : public ::testing::TestWithParam<Font> {
protected:
    // Runs for the bitmap cases too, so a font file that does not load fails both halves of the
    // suite.
    void SetUp() override { ASSERT_FALSE(simp_font().name.empty()) << "SIMP.CHR did not load"; }
};

// Gives the end of the test's name, where GoogleTest allows only letters, digits and underscores
// and needs a different name for each value.
std::string font_name(const ::testing::TestParamInfo<Font>& info)
{
    return info.param == Font::stroked ? "stroked" : "bitmap";
}

// ---- Placement and colour ----

TEST_P(TextDrawingTest, LiesRightOfAndBelowItsTopLeftCornerInOneEntry)
{
    Framebuffer screen = blank_screen();
    draw_logo_text(screen, GetParam(), 100, 120, 5);
    Box box = lit_box(screen);
    ASSERT_GT(box.lit, 0);
    for (std::uint8_t pixel : screen.pixels)
        ASSERT_TRUE(pixel == 0 || pixel == 5);
    EXPECT_GE(box.left, 100);
    // The first letter may start a few pixels right of the given x, since a glyph can have empty
    // space at its left side.
    EXPECT_LE(box.left, 106);
    EXPECT_GE(box.top, 120);
    if (GetParam() == Font::stroked) {
        // Capitals span 21 font units from the font's top: 26.25 pixels at size 5.
        EXPECT_EQ(box.top, 120);
        // The difference of the edge rows is one less than the number of rows: 26 means 27 rows,
        // from 120 to 146.
        EXPECT_NEAR(box.bottom - box.top, 26, 1);
        EXPECT_LT(box.right, 100 + stroked_text_width(simp_font(), 5, "NOLBEX"));
        EXPECT_GT(box.right - box.left, 120);
    } else {
        EXPECT_LE(box.bottom, 127);
        // Six cells of 8 pixels take columns 100 to 147. The last letter's cell begins at 140, so
        // the right edge must lie between 140 and 147.
        EXPECT_LE(box.right, 100 + 6 * 8 - 1);
        EXPECT_GE(box.right, 100 + 5 * 8);
    }
}

TEST_P(TextDrawingTest, ColourZeroErasesWhatTheSameTextDrew)
{
    Framebuffer screen = blank_screen();
    draw_logo_text(screen, GetParam(), 233, 177, 9);
    // Without this check a text that drew nothing at all would pass as perfectly erased.
    ASSERT_GT(lit_box(screen).lit, 0);
    draw_logo_text(screen, GetParam(), 233, 177, 0);
    EXPECT_EQ(lit_box(screen).lit, 0);
}

TEST_P(TextDrawingTest, MarksWhatItDrewAsChanged)
{
    Framebuffer screen = blank_screen();
    // Drops what setting up the blank screen may have marked, so that the area compared below
    // comes from the text alone.
    forget_changes(screen);
    draw_logo_text(screen, GetParam(), 50, 60, 3);
    Box box = lit_box(screen);
    EXPECT_EQ(screen.changed.left, box.left);
    EXPECT_EQ(screen.changed.top, box.top);
    EXPECT_EQ(screen.changed.right, box.right);
    EXPECT_EQ(screen.changed.bottom, box.bottom);
}

INSTANTIATE_TEST_SUITE_P(Fonts, TextDrawingTest, ::testing::Values(Font::stroked, Font::bitmap), font_name);

// ---- Clipping ----

struct ClipCase {
    const char* name;
    Font font;
    int x;
    int y;

    friend void PrintTo(const ClipCase& c, std::ostream* out) { *out << c.name; }
};

class ClippingTest : public ::testing::TestWithParam<ClipCase> { };

// Text at an edge shows exactly the part of the same text, drawn where it
// fits, that falls on the screen; nothing lands anywhere else.
TEST_P(ClippingTest, ShowsOnlyThePartOnTheScreen)
{
    const ClipCase& c = GetParam();
    ASSERT_FALSE(simp_font().name.empty());
    // The reference place is well inside the screen, so the whole text is there to compare with.
    const int reference_x = 200;
    const int reference_y = 200;
    Framebuffer reference = blank_screen();
    draw_logo_text(reference, c.font, reference_x, reference_y, 12);
    Framebuffer clipped = blank_screen();
    draw_logo_text(clipped, c.font, c.x, c.y, 12);

    int visible = 0;
    for (int y = 0; y < reference.height; ++y)
        for (int x = 0; x < reference.width; ++x) {
            if (pixel_at(reference, x, y) == 0)
                continue;
            // Moves a reference pixel to where the clipped text should have it. With c.x = 560,
            // column 279 lands on 639, the last one visible, and column 280 on 640, which is
            // skipped.
            int moved_x = x - reference_x + c.x;
            int moved_y = y - reference_y + c.y;
            if (moved_x < 0 || moved_y < 0 || moved_x >= 640 || moved_y >= 480)
                continue;
            ++visible;
            ASSERT_EQ(pixel_at(clipped, moved_x, moved_y), 12) << "at " << moved_x << "," << moved_y;
        }
    // The loop proves that the expected pixels are there; equal counts prove that there are no
    // others, such as columns wrapped round to the next row. For a text wholly off the screen both
    // counts are 0.
    EXPECT_EQ(lit_box(clipped).lit, visible);
}

// The rows cut the text at single edges and at corners, or put it wholly outside. "bitmap_bottom"
// at y 476 leaves four of the eight rows, 476 to 479, and y 480 leaves none.
INSTANTIATE_TEST_SUITE_P(Edges, ClippingTest,
                         ::testing::Values(ClipCase{"stroked_right", Font::stroked, 560, 100},
                                           ClipCase{"stroked_left", Font::stroked, -60, 100},
                                           ClipCase{"stroked_top", Font::stroked, 100, -10},
                                           ClipCase{"stroked_bottom", Font::stroked, 100, 466},
                                           ClipCase{"stroked_top_left", Font::stroked, -30, -5},
                                           ClipCase{"stroked_bottom_right", Font::stroked, 630, 470},
                                           ClipCase{"stroked_off_the_right", Font::stroked, 700, 100},
                                           ClipCase{"stroked_off_the_top_left", Font::stroked, -300, -300},
                                           ClipCase{"bitmap_right", Font::bitmap, 620, 100},
                                           ClipCase{"bitmap_left", Font::bitmap, -20, 100},
                                           ClipCase{"bitmap_top", Font::bitmap, 100, -4},
                                           ClipCase{"bitmap_bottom", Font::bitmap, 100, 476},
                                           ClipCase{"bitmap_bottom_right", Font::bitmap, 630, 475},
                                           ClipCase{"bitmap_off_the_bottom", Font::bitmap, 100, 480}),
                         CaseName());

// ---- The same pixels as the strokes drawn one by one ----

// The text as its glyphs' polylines, each segment a line of its own: what
// a drawing traced once and put again at each place has to match.
void draw_strokes_one_by_one(Framebuffer& framebuffer, int x, int y, int size, std::string_view text,
                             std::uint8_t entry)
{
    const StrokedFont& font = simp_font();
    // Size 4 is one pixel per font unit, and halves round up: 21 units at size 5 are 26.25, which
    // gives 26. floor matters below zero, where -1 unit is -1.25 and must become -1, while a plain
    // cast of -0.75 would give 0.
    auto scaled = [size](int units) { return static_cast<int>(std::floor(units * size / 4.0 + 0.5)); };
    // Counted in font units and scaled only together with a point, so that rounding does not add
    // up from letter to letter.
    int pen = 0;
    for (char c : text) {
        // The cast keeps characters above 127 from becoming negative indices where char is signed.
        const StrokedGlyph& glyph = font.glyphs[static_cast<unsigned char>(c)];
        for (const std::vector<FontPoint>& stroke : glyph.strokes) {
            // Subtracting glyph.left puts the glyph's left side at the pen, and subtracting
            // font.top below puts the top of the font at y.
            auto point_x = [&](std::size_t i) { return x + scaled(pen + stroke[i].x - glyph.left); };
            auto point_y = [&](std::size_t i) { return y + scaled(stroke[i].y - font.top); };
            // Sets the first point by itself, so that a stroke of a single point, for which the
            // loop draws no line, still leaves a pixel. A stroke must have at least one point.
            put_pixel(framebuffer, point_x(0), point_y(0), entry);
            for (std::size_t i = 1; i < stroke.size(); ++i)
                draw_line(framebuffer, point_x(i - 1), point_y(i - 1), point_x(i), point_y(i), entry);
        }
        pen += glyph.right - glyph.left;
    }
}

struct PlaceCase {
    const char* name;
    int x;
    int y;
    int size;

    friend void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.name; }
};

class StrokesTest : public ::testing::TestWithParam<PlaceCase> { };

TEST_P(StrokesTest, SetsThePixelsAndTheChangedAreaOfTheStrokesDrawnOneByOne)
{
    const PlaceCase& c = GetParam();
    ASSERT_FALSE(simp_font().name.empty());
    Framebuffer expected = blank_screen();
    // Both framebuffers start with nothing marked, so the changed areas compared at the end come
    // from the drawing only, also where the text is clipped.
    forget_changes(expected);
    draw_strokes_one_by_one(expected, c.x, c.y, c.size, "NOLBEX", 7);
    Framebuffer drawn = blank_screen();
    forget_changes(drawn);
    draw_stroked_text(drawn, simp_font(), c.x, c.y, c.size, "NOLBEX", 7);
    EXPECT_EQ(drawn.pixels, expected.pixels);
    EXPECT_EQ(drawn.changed.left, expected.changed.left);
    EXPECT_EQ(drawn.changed.top, expected.changed.top);
    EXPECT_EQ(drawn.changed.right, expected.changed.right);
    EXPECT_EQ(drawn.changed.bottom, expected.changed.bottom);
}

// The places come in pairs one pixel apart, 491 and 492 at the right and -5 and -6 at the left, to
// meet both sides of the step from a text that fits to one that is clipped. At y 453 the text ends
// on 453 + 26 = 479, the last row.
INSTANTIATE_TEST_SUITE_P(Places, StrokesTest,
                         ::testing::Values(PlaceCase{"inside", 300, 200, 5}, PlaceCase{"top_left_corner", 0, 0, 5},
                                           PlaceCase{"touching_the_bottom_right", 491, 453, 5},
                                           PlaceCase{"one_past_the_right_edge", 492, 200, 5},
                                           PlaceCase{"touching_the_left_edge", -5, 100, 5},
                                           PlaceCase{"one_past_the_left_edge", -6, 100, 5},
                                           PlaceCase{"over_the_right_edge", 560, 100, 5},
                                           PlaceCase{"over_the_top_edge", 100, -3, 5},
                                           PlaceCase{"over_the_bottom_edge", 100, 470, 5},
                                           PlaceCase{"design_size", 17, 33, 4}, PlaceCase{"largest_size", 40, 50, 10}),
                         CaseName());

// ---- Character size ----

TEST(StrokedSize, FourIsTheDesignSizeAndEachStepAddsAQuarter)
{
    ASSERT_FALSE(simp_font().name.empty());
    // The expected sizes of the N are 14 by 21 at size 4, 17.5 by 26.25 at 5, 28 by 42 at 8 and 35
    // by 52.5 at 10. Both ends of a stroke are rounded to whole pixels, hence the tolerance of
    // one.
    for (int size : {4, 5, 8, 10}) {
        Framebuffer screen = blank_screen();
        draw_stroked_text(screen, simp_font(), 10, 10, size, "N", 1);
        Box box = lit_box(screen);
        // 'N': strokes 14 units wide, capitals 21 units high.
        EXPECT_NEAR(box.right - box.left, 14.0 * size / 4, 1.0) << "size " << size;
        EXPECT_NEAR(box.bottom - box.top, 21.0 * size / 4, 1.0) << "size " << size;
    }
}

TEST(BitmapSize, EachFontPixelBecomesASquareBlock)
{
    Framebuffer single = blank_screen();
    draw_bitmap_text(single, 0, 0, 1, "NOLBEX", 1);
    Framebuffer triple = blank_screen();
    draw_bitmap_text(triple, 0, 0, 3, "NOLBEX", 1);
    // Six letters of 8 by 8 at size 3 cover 144 by 24 pixels. Integer division finds the source
    // pixel: 4,7 in the large text comes from 1,2 in the small one.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 144; ++x)
            ASSERT_EQ(pixel_at(triple, x, y), pixel_at(single, x / 3, y / 3)) << x << "," << y;
    // One font pixel becomes 3 * 3 = 9. Counting over the whole screen also catches pixels set
    // outside the area compared above.
    EXPECT_EQ(lit_box(triple).lit, 9 * lit_box(single).lit);
}

}  // namespace
