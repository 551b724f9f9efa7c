// ---- An area of two entries as a bitmap, eight pixels at a time ----
#include "platform/logo_devices/two_colour_bitmap.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::uint64_t each_byte = 0x0101010101010101ull;
constexpr std::uint64_t low_nibbles = 0x0F0F0F0F0F0F0F0Full;
constexpr std::uint64_t high_bits = 0x8080808080808080ull;

// The high bit of each byte of `value` that is not zero.
std::uint64_t nonzero_bytes(std::uint64_t value)
{
    return (((value & ~high_bits) + ~high_bits) | value) & high_bits;
}

// One bit a byte of a nonzero_bytes() answer: bit i for byte i (the
// multiplication moves each high bit to its own place of the top byte).
std::uint8_t bits_of_bytes(std::uint64_t high_bits_set)
{
    return static_cast<std::uint8_t>(((high_bits_set >> 7) * 0x0102040810204080ull) >> 56);
}

constexpr std::array<std::uint8_t, 256> reversed_bytes = [] {
    std::array<std::uint8_t, 256> table{};
    for (unsigned value = 0; value < 256; ++value) {
        unsigned reversed = 0;
        for (int bit = 0; bit < 8; ++bit)
            reversed |= ((value >> bit) & 1u) << (7 - bit);
        table[value] = static_cast<std::uint8_t>(reversed);
    }
    return table;
}();

// Sets the bits of a window row for framebuffer pixel `x` of the area.
void set_pixel_bits(char* row, int x, const BitmapLayout& layout)
{
    for (int bit = x * layout.scale; bit < (x + 1) * layout.scale; ++bit) {
        int mask = layout.first_pixel_high ? 0x80 >> (bit % 8) : 1 << (bit % 8);
        row[bit / 8] = static_cast<char>(row[bit / 8] | mask);
    }
}

// Pixels x to x + 7 of a row, one bit each in `pixel_bits` (bit i for x + i).
void set_eight_pixels_bits(char* row, int x, std::uint8_t pixel_bits, const BitmapLayout& layout)
{
    if (layout.scale == 1) {
        row[x / 8] = static_cast<char>(layout.first_pixel_high ? reversed_bytes[pixel_bits] : pixel_bits);
        return;
    }
    for (unsigned left = pixel_bits; left != 0; left &= left - 1)
        set_pixel_bits(row, x + std::countr_zero(left), layout);
}

struct Entries {
    std::uint8_t background;
    std::uint8_t foreground;
    bool two_known;  // the foreground has been seen
};

#if defined(__SSE2__)
// The row's pixels from `x` on, sixteen at a time while sixteen are left, by
// the processor's compares of sixteen bytes; `x` ends at the first pixel
// left. False at a third entry.
bool make_runs_of_sixteen(const std::uint8_t* source, int width, char* row, const BitmapLayout& layout,
                          Entries& entries, int& x)
{
    const __m128i low_nibble = _mm_set1_epi8(0x0F);
    const __m128i background = _mm_set1_epi8(static_cast<char>(entries.background));
    for (; x + 16 <= width; x += 16) {
        __m128i sixteen = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x)), low_nibble);
        auto others = static_cast<unsigned>(~_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, background)) & 0xFFFF);
        if (others == 0)
            continue;
        if (!entries.two_known) {
            entries.foreground = source[x + std::countr_zero(others)] & 15;
            entries.two_known = true;
        }
        const __m128i foreground = _mm_set1_epi8(static_cast<char>(entries.foreground));
        auto inked = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, foreground)));
        if (others != inked)
            return false;
        set_eight_pixels_bits(row, x, static_cast<std::uint8_t>(others), layout);
        set_eight_pixels_bits(row, x + 8, static_cast<std::uint8_t>(others >> 8), layout);
    }
    return true;
}
#endif

// The bits of one row; false at a third entry.
bool make_row(const std::uint8_t* source, int width, char* row, const BitmapLayout& layout, Entries& entries)
{
    const std::uint64_t eight_of_background = each_byte * entries.background;
    int x = 0;
#if defined(__SSE2__)
    if (!make_runs_of_sixteen(source, width, row, layout, entries, x))
        return false;
#endif
    for (; x + 8 <= width; x += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, source + x, sizeof eight);
        eight &= low_nibbles;
        std::uint64_t others = nonzero_bytes(eight ^ eight_of_background);
        if (others == 0)
            continue;
        if (!entries.two_known) {
            entries.foreground = static_cast<std::uint8_t>(eight >> (std::countr_zero(others) & ~7));
            entries.two_known = true;
        }
        if ((others & nonzero_bytes(eight ^ (each_byte * entries.foreground))) != 0)
            return false;
        if constexpr (std::endian::native == std::endian::little)
            set_eight_pixels_bits(row, x, bits_of_bytes(others), layout);
        else
            set_eight_pixels_bits(row, x, reversed_bytes[bits_of_bytes(others)], layout);
    }
    for (; x < width; ++x) {
        std::uint8_t entry = source[x] & 15;
        if (entry == entries.background)
            continue;
        if (entries.two_known && entry != entries.foreground)
            return false;
        entries.foreground = entry;
        entries.two_known = true;
        set_pixel_bits(row, x, layout);
    }
    return true;
}

}  // namespace

// Each row is made once and copied for the rows of its scale.
bool make_two_colour_bitmap(const Framebuffer& framebuffer, const ChangedArea& area, const BitmapLayout& layout,
                            char* bits, std::uint8_t& background, std::uint8_t& foreground)
{
    const int width = area.right - area.left + 1;
    const std::uint8_t* pixels = framebuffer.pixels.data();
    const std::uint8_t first = pixels[static_cast<std::size_t>(area.top) * framebuffer.width + area.left] & 15;
    Entries entries{first, first, false};
    const auto line = static_cast<std::size_t>(layout.bytes_per_line);
    for (int y = area.top; y <= area.bottom; ++y) {
        const std::uint8_t* source = pixels + static_cast<std::size_t>(y) * framebuffer.width + area.left;
        char* row = bits + static_cast<std::size_t>((y - area.top) * layout.scale) * line;
        if (!make_row(source, width, row, layout, entries))
            return false;
        for (int copy = 1; copy < layout.scale; ++copy)
            std::memcpy(row + static_cast<std::size_t>(copy) * line, row, line);
    }
    background = entries.background;
    foreground = entries.foreground;
    return true;
}
