// The bitmap that a drawing of at most two entries goes to the X server as:
// one bit a window pixel, set where the entry is not the area's first, in
// either bit order, at every scale, for areas of any width and offset.
#include <gtest/gtest.h>

#include <vector>

#include "platform/logo_devices/two_colour_bitmap.h"
#include "tests/support/case_name.h"

namespace {

constexpr std::uint8_t paper = 3;
constexpr std::uint8_t ink = 9;

// A screen of `paper` with an uneven pattern of `ink`: runs of eight, lone
// pixels and gaps at every offset.
Framebuffer patterned_screen()
{
    Framebuffer screen;
    reset_framebuffer(screen, 64, 12);
    fill_block(screen, 0, 0, screen.width, screen.height, paper);
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x)
            if ((x * 7 + y * 3) % 5 == 0 || (x >= 16 && x < 24 && y % 3 == 0))
                put_pixel(screen, x, y, ink);
    return screen;
}

// The bitmap as it must come out, one window pixel at a time.
std::vector<char> expected_bits(const Framebuffer& screen, const ChangedArea& area, const BitmapLayout& layout)
{
    const int rows = (area.bottom - area.top + 1) * layout.scale;
    std::vector<char> bits(static_cast<std::size_t>(rows * layout.bytes_per_line), 0);
    const std::uint8_t background = pixel_at(screen, area.left, area.top) & 15;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < (area.right - area.left + 1) * layout.scale; ++column) {
            int x = area.left + column / layout.scale;
            int y = area.top + row / layout.scale;
            if ((pixel_at(screen, x, y) & 15) == background)
                continue;
            int mask = layout.first_pixel_high ? 0x80 >> (column % 8) : 1 << (column % 8);
            char& byte = bits[static_cast<std::size_t>(row * layout.bytes_per_line + column / 8)];
            byte = static_cast<char>(byte | mask);
        }
    return bits;
}

struct BitmapCase {
    const char* name;
    ChangedArea area;
    int scale;
    bool first_pixel_high;
    int third_entry_x;  // -1 for none
    int third_entry_y;
    std::uint8_t high_bits;  // added to every pixel: not part of the entry

    friend void PrintTo(const BitmapCase& c, std::ostream* out) { *out << c.name; }
};

class TwoColourBitmapTest : public ::testing::TestWithParam<BitmapCase> { };

TEST_P(TwoColourBitmapTest, SetsTheBitsOfEveryPixelThatIsNotTheBackground)
{
    const BitmapCase& c = GetParam();
    Framebuffer screen = patterned_screen();
    for (std::uint8_t& pixel : screen.pixels)
        pixel = static_cast<std::uint8_t>(pixel | c.high_bits);
    if (c.third_entry_x >= 0)
        put_pixel(screen, c.third_entry_x, c.third_entry_y, 5);
    const int width_bits = (c.area.right - c.area.left + 1) * c.scale;
    const BitmapLayout layout{c.scale, c.first_pixel_high, (width_bits + 31) / 32 * 4};
    std::vector<char> bits(static_cast<std::size_t>((c.area.bottom - c.area.top + 1) * c.scale * layout.bytes_per_line),
                           0);
    std::uint8_t background = 0;
    std::uint8_t foreground = 0;
    bool made = make_two_colour_bitmap(screen, c.area, layout, bits.data(), background, foreground);
    if (c.third_entry_x >= 0) {
        EXPECT_FALSE(made) << "three entries in the area";
        return;
    }
    ASSERT_TRUE(made);
    const std::uint8_t first = pixel_at(screen, c.area.left, c.area.top) & 15;
    EXPECT_EQ(background, first);
    EXPECT_EQ(foreground, first == paper ? ink : paper);
    EXPECT_EQ(bits, expected_bits(screen, c.area, layout));
}

INSTANTIATE_TEST_SUITE_P(
    Areas, TwoColourBitmapTest,
    ::testing::Values(BitmapCase{"whole_screen", {0, 0, 63, 11}, 1, false, -1, 0, 0},
                      BitmapCase{"first_pixel_high", {0, 0, 63, 11}, 1, true, -1, 0, 0},
                      BitmapCase{"odd_offset_and_width", {3, 1, 44, 9}, 1, false, -1, 0, 0},
                      BitmapCase{"narrower_than_eight", {10, 2, 14, 6}, 1, true, -1, 0, 0},
                      BitmapCase{"ink_first", {5, 0, 40, 4}, 1, false, -1, 0, 0},
                      BitmapCase{"scale_2", {3, 1, 44, 9}, 2, false, -1, 0, 0},
                      BitmapCase{"scale_3_first_pixel_high", {1, 0, 50, 11}, 3, true, -1, 0, 0},
                      BitmapCase{"entries_with_high_bits", {0, 0, 63, 11}, 1, false, -1, 0, 0x30},
                      BitmapCase{"third_entry_in_a_run_of_eight", {0, 0, 63, 11}, 1, false, 20, 3, 0},
                      BitmapCase{"third_entry_in_the_last_pixels", {0, 0, 61, 11}, 1, false, 60, 7, 0},
                      BitmapCase{"third_entry_before_the_ink", {14, 3, 23, 3}, 1, false, 16, 3, 0},
                      BitmapCase{"third_entry_before_the_ink_in_a_wide_row", {14, 3, 45, 3}, 1, false, 16, 3, 0}),
    CaseName());

// An area of one entry is all background: no bit set.
TEST(TwoColourBitmap, SetsNoBitForAnAreaOfOneEntry)
{
    Framebuffer screen;
    reset_framebuffer(screen, 40, 4);
    const BitmapLayout layout{2, false, 12};
    std::vector<char> bits(static_cast<std::size_t>(4 * 2 * 12), 0);
    std::uint8_t background = 9;
    std::uint8_t foreground = 9;
    ASSERT_TRUE(make_two_colour_bitmap(screen, ChangedArea{0, 0, 39, 3}, layout, bits.data(), background, foreground));
    EXPECT_EQ(background, 0);
    EXPECT_EQ(foreground, 0);
    EXPECT_EQ(bits, std::vector<char>(bits.size(), 0));
}

}  // namespace
