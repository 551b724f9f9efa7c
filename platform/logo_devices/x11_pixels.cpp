// ---- The framebuffer put to an X11 window without a round trip ----
#include "platform/logo_devices/x11_pixels.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <bit>
#include <cstring>
#include <vector>

namespace {

struct X11Pixels {
    Display* display = nullptr;
    Window window = 0;
    GC gc = nullptr;
    Visual* visual = nullptr;
    unsigned depth = 0;
    int scale = 1;
    unsigned long palette[16] = {};
    XImage* bitmap = nullptr;           // describes `bits`, sized for each area
    bool first_pixel_high = false;      // the bitmap's first pixel in a byte's high bit
    int bitmap_pad = 8;                 // bits a bitmap row is padded to
    std::vector<char> bits;             // an area of at most two colours
    std::vector<std::uint32_t> pixels;  // an area of more
};

X11Pixels x11;

constexpr int host_byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;

unsigned long channel(std::uint8_t value, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = std::countr_zero(mask);
    unsigned long top = mask >> shift;
    return ((value * top + 127) / 255) << shift;
}

// ---- Images ----

// An image of 32-bit pixels in this machine's byte order (Xlib turns them
// into the server's where that differs); the data stays ours.
XImage* make_pixel_image(char* data, int width, int height)
{
    XImage* image = XCreateImage(x11.display, x11.visual, x11.depth, ZPixmap, 0, data, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), 32, width * 4);
    if (image != nullptr)
        image->byte_order = host_byte_order;
    return image;
}

void destroy_image(XImage*& image)
{
    if (image == nullptr)
        return;
    image->data = nullptr;  // the pixels are ours
    XDestroyImage(image);
    image = nullptr;
}

// The bitmap image, kept for every put: row bytes hold pixel x in byte x / 8.
// Where the server's own bitmap format keeps that layout (units of bytes,
// or units whose bytes come in the order of their bits), it is the server's
// format and goes out as it is; otherwise Xlib converts it from units of a
// byte, first pixel in the low bit.
bool make_bitmap_image()
{
    x11.bitmap = XCreateImage(x11.display, x11.visual, 1, XYBitmap, 0, nullptr, 1, 1, 8, 0);
    if (x11.bitmap == nullptr)
        return false;
    int unit = BitmapUnit(x11.display);
    int bit_order = BitmapBitOrder(x11.display);
    if (unit == 8 || ImageByteOrder(x11.display) == bit_order) {
        x11.bitmap->bitmap_unit = unit;
        x11.bitmap->bitmap_bit_order = bit_order;
        x11.bitmap->byte_order = ImageByteOrder(x11.display);
        x11.bitmap->bitmap_pad = BitmapPad(x11.display);
    } else {
        x11.bitmap->bitmap_unit = 8;
        x11.bitmap->bitmap_bit_order = LSBFirst;
        x11.bitmap->bitmap_pad = 8;
    }
    x11.first_pixel_high = x11.bitmap->bitmap_bit_order == MSBFirst;
    x11.bitmap_pad = x11.bitmap->bitmap_pad;
    return true;
}

// True when an image of the window's depth takes 32 bits a pixel.
bool has_32_bit_pixels()
{
    std::uint32_t pixel = 0;
    XImage* image = make_pixel_image(reinterpret_cast<char*>(&pixel), 1, 1);
    bool fits = image != nullptr && image->bits_per_pixel == 32;
    destroy_image(image);
    return fits;
}

// ---- Putting an area ----

// Sets the bits of a window row for framebuffer pixel `x` of the area.
void set_pixel_bits(char* row, int x, int scale)
{
    for (int bit = x * scale; bit < (x + 1) * scale; ++bit) {
        int mask = x11.first_pixel_high ? 0x80 >> (bit % 8) : 1 << (bit % 8);
        row[bit / 8] = static_cast<char>(row[bit / 8] | mask);
    }
}

// The area as one bit a window pixel, set where the framebuffer holds
// another entry than the area's first pixel (the background), each row made
// once and copied for the rows of its scale. False when the area holds more
// than two entries. Runs of eight pixels of the background are skipped at
// once: most of an area is.
bool make_bitmap(const Framebuffer& framebuffer, const ChangedArea& area, int bytes_per_line, std::uint8_t& background,
                 std::uint8_t& foreground)
{
    const int s = x11.scale;
    const int width = area.right - area.left + 1;
    const std::uint8_t* pixels = framebuffer.pixels.data();
    const std::uint8_t first = pixels[static_cast<std::size_t>(area.top) * framebuffer.width + area.left];
    const std::uint64_t eight_of_first = 0x0101010101010101ull * first;
    background = first & 15;
    foreground = background;
    for (int y = area.top; y <= area.bottom; ++y) {
        const std::uint8_t* source = pixels + static_cast<std::size_t>(y) * framebuffer.width + area.left;
        char* target = &x11.bits[static_cast<std::size_t>((y - area.top) * s) * bytes_per_line];
        for (int x = 0; x < width; ++x) {
            if (x % 8 == 0 && x + 8 <= width) {
                std::uint64_t eight;
                std::memcpy(&eight, source + x, sizeof eight);
                if (eight == eight_of_first) {
                    x += 7;
                    continue;
                }
            }
            std::uint8_t entry = source[x] & 15;
            if (entry == background)
                continue;
            if (entry != foreground && foreground != background)
                return false;
            foreground = entry;
            set_pixel_bits(target, x, s);
        }
        for (int row = 1; row < s; ++row)
            std::memcpy(target + static_cast<std::ptrdiff_t>(row) * bytes_per_line, target,
                        static_cast<std::size_t>(bytes_per_line));
    }
    return true;
}

// An area of at most two entries as a bitmap in their two colours.
bool put_as_bitmap(const Framebuffer& framebuffer, const ChangedArea& area)
{
    const int s = x11.scale;
    const int width = (area.right - area.left + 1) * s;
    const int height = (area.bottom - area.top + 1) * s;
    const int bytes_per_line = (width + x11.bitmap_pad - 1) / x11.bitmap_pad * x11.bitmap_pad / 8;
    x11.bits.assign(static_cast<std::size_t>(bytes_per_line) * static_cast<std::size_t>(height), 0);
    std::uint8_t background = 0;
    std::uint8_t foreground = 0;
    if (!make_bitmap(framebuffer, area, bytes_per_line, background, foreground))
        return false;
    XSetForeground(x11.display, x11.gc, x11.palette[foreground]);
    XSetBackground(x11.display, x11.gc, x11.palette[background]);
    x11.bitmap->data = x11.bits.data();
    x11.bitmap->width = width;
    x11.bitmap->height = height;
    x11.bitmap->bytes_per_line = bytes_per_line;
    XPutImage(x11.display, x11.window, x11.gc, x11.bitmap, 0, 0, area.left * s, area.top * s,
              static_cast<unsigned>(width), static_cast<unsigned>(height));
    x11.bitmap->data = nullptr;
    return true;
}

void put_as_pixels(const Framebuffer& framebuffer, const ChangedArea& area)
{
    const int s = x11.scale;
    const int width = (area.right - area.left + 1) * s;
    const int height = (area.bottom - area.top + 1) * s;
    x11.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::uint32_t* target = x11.pixels.data();
    for (int y = area.top; y <= area.bottom; ++y) {
        const std::uint8_t* source = &framebuffer.pixels[static_cast<std::size_t>(y) * framebuffer.width];
        for (int row = 0; row < s; ++row)
            for (int x = area.left; x <= area.right; ++x)
                for (int column = 0; column < s; ++column)
                    *target++ = static_cast<std::uint32_t>(x11.palette[source[x] & 15]);
    }
    XImage* image = make_pixel_image(reinterpret_cast<char*>(x11.pixels.data()), width, height);
    if (image != nullptr)
        XPutImage(x11.display, x11.window, x11.gc, image, 0, 0, area.left * s, area.top * s,
                  static_cast<unsigned>(width), static_cast<unsigned>(height));
    destroy_image(image);
}

}  // namespace

bool start_x11_pixels(SDL_Window* window, const Palette& palette, int scale)
{
    stop_x11_pixels();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return false;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) == 0)
        return false;
    // SDL takes a DirectColor visual where there is one, with a colour map
    // that passes the masks' values through as TrueColor does.
    Visual* visual = attributes.visual;
    if (visual == nullptr || (visual->c_class != TrueColor && visual->c_class != DirectColor))
        return false;
    x11.display = info.info.x11.display;
    x11.window = info.info.x11.window;
    x11.visual = visual;
    x11.depth = static_cast<unsigned>(attributes.depth);
    if (!has_32_bit_pixels() || !make_bitmap_image()) {
        stop_x11_pixels();
        return false;
    }
    x11.scale = scale;
    for (int entry = 0; entry < 16; ++entry)
        x11.palette[entry] = channel(palette[entry].red, visual->red_mask) |
                             channel(palette[entry].green, visual->green_mask) |
                             channel(palette[entry].blue, visual->blue_mask);
    x11.gc = XCreateGC(x11.display, x11.window, 0, nullptr);
    return true;
}

void put_x11_pixels(const Framebuffer& framebuffer, const ChangedArea& area)
{
    if (x11.gc == nullptr || is_area_empty(area))
        return;
    if (!put_as_bitmap(framebuffer, area))
        put_as_pixels(framebuffer, area);
    // Xlib writes the request and then reads into its queue what the
    // server has sent meanwhile; it waits for nothing.
    XFlush(x11.display);
}

// Xlib reads what the server has sent into its queue whenever it writes,
// and put_x11_pixels ends with a write: between two of our calls, an event
// is either in that queue or still on the connection. Looking at both needs
// no call into Xlib, whose reading costs a step's drawing again.
bool x11_events_waiting()
{
    if (x11.display == nullptr)
        return false;
    if (XQLength(x11.display) > 0)
        return true;
    struct pollfd connection {
        ConnectionNumber(x11.display), POLLIN, 0
    };
    return poll(&connection, 1, 0) > 0;
}

void stop_x11_pixels()
{
    destroy_image(x11.bitmap);
    if (x11.gc != nullptr)
        XFreeGC(x11.display, x11.gc);
    x11 = X11Pixels{};
}
