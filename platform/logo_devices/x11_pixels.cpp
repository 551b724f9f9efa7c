// ---- The framebuffer put to an X11 window without a round trip ----
#include "platform/logo_devices/x11_pixels.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xutil.h>
#include <xcb/xcb.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/logo_devices/two_colour_bitmap.h"

namespace {

struct X11Pixels {
    Display* display = nullptr;
    xcb_connection_t* connection = nullptr;  // the display's own, under Xlib
    Window window = 0;
    GC gc = nullptr;
    Visual* visual = nullptr;
    unsigned depth = 0;
    int scale = 1;
    unsigned long palette[16] = {};
    XImage* bitmap = nullptr;              // describes `bits`, sized for each area
    bool first_pixel_high = false;         // the bitmap's first pixel in a byte's high bit
    int bitmap_pad = 8;                    // bits a bitmap row is padded to
    bool bitmap_as_server_has_it = false;  // `bits` in the server's bitmap format
    std::size_t largest_request = 0;       // bytes
    xcb_gcontext_t bitmap_gc = 0;          // the bitmap's two colours
    std::uint8_t bitmap_colours[2] = {};   // foreground and background set in it
    std::vector<char> bits;                // an area of at most two colours
    std::vector<std::uint32_t> pixels;     // an area of more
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
    x11.bitmap_as_server_has_it = unit == 8 || ImageByteOrder(x11.display) == bit_order;
    if (x11.bitmap_as_server_has_it) {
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

// The bitmap as one request of XCB, which writes it out with the colours
// that changed and reads nothing back. Xlib's own flush reads the connection
// twice more and keeps a note of every request it sends, which costs the
// logo a step's drawing again.
void send_bitmap_request(int x, int y, int width, int height, std::uint8_t foreground, std::uint8_t background)
{
    if (x11.bitmap_colours[0] != foreground || x11.bitmap_colours[1] != background) {
        const std::uint32_t values[] = {static_cast<std::uint32_t>(x11.palette[foreground]),
                                        static_cast<std::uint32_t>(x11.palette[background])};
        xcb_change_gc(x11.connection, x11.bitmap_gc, XCB_GC_FOREGROUND | XCB_GC_BACKGROUND, values);
        x11.bitmap_colours[0] = foreground;
        x11.bitmap_colours[1] = background;
    }
    xcb_put_image(x11.connection, XCB_IMAGE_FORMAT_XY_BITMAP, static_cast<xcb_drawable_t>(x11.window), x11.bitmap_gc,
                  static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), static_cast<std::int16_t>(x),
                  static_cast<std::int16_t>(y), 0, 1, static_cast<std::uint32_t>(x11.bits.size()),
                  reinterpret_cast<const std::uint8_t*>(x11.bits.data()));
    xcb_flush(x11.connection);
}

// The bitmap through Xlib, which turns it into the server's format and
// splits what is too long for one request.
void put_bitmap_image(int x, int y, int width, int height, int bytes_per_line, std::uint8_t foreground,
                      std::uint8_t background)
{
    XSetForeground(x11.display, x11.gc, x11.palette[foreground]);
    XSetBackground(x11.display, x11.gc, x11.palette[background]);
    x11.bitmap->data = x11.bits.data();
    x11.bitmap->width = width;
    x11.bitmap->height = height;
    x11.bitmap->bytes_per_line = bytes_per_line;
    XPutImage(x11.display, x11.window, x11.gc, x11.bitmap, 0, 0, x, y, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
    x11.bitmap->data = nullptr;
    // Xlib writes the request and then reads into its queue what the
    // server has sent meanwhile; it waits for nothing.
    XFlush(x11.display);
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
    const BitmapLayout layout{s, x11.first_pixel_high, bytes_per_line};
    if (!make_two_colour_bitmap(framebuffer, area, layout, x11.bits.data(), background, foreground))
        return false;
    constexpr std::size_t request_header_bytes = 24;
    if (x11.bitmap_as_server_has_it && x11.bits.size() + request_header_bytes <= x11.largest_request)
        send_bitmap_request(area.left * s, area.top * s, width, height, foreground, background);
    else
        put_bitmap_image(area.left * s, area.top * s, width, height, bytes_per_line, foreground, background);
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
    XFlush(x11.display);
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
    x11.connection = XGetXCBConnection(x11.display);
    x11.largest_request = static_cast<std::size_t>(xcb_get_maximum_request_length(x11.connection)) * 4;
    x11.bitmap_gc = xcb_generate_id(x11.connection);
    const std::uint32_t values[] = {static_cast<std::uint32_t>(x11.palette[0]),
                                    static_cast<std::uint32_t>(x11.palette[0])};
    xcb_create_gc(x11.connection, x11.bitmap_gc, static_cast<xcb_drawable_t>(x11.window),
                  XCB_GC_FOREGROUND | XCB_GC_BACKGROUND, values);
    return true;
}

void put_x11_pixels(const Framebuffer& framebuffer, const ChangedArea& area)
{
    if (x11.gc == nullptr || is_area_empty(area))
        return;
    if (!put_as_bitmap(framebuffer, area))
        put_as_pixels(framebuffer, area);
}

// What the server has sent, read into Xlib's queue: what XCB read while it
// wrote the last drawing is in XCB's queue, where only Xlib looks.
bool x11_events_waiting()
{
    return x11.display != nullptr && XEventsQueued(x11.display, QueuedAfterReading) > 0;
}

void settle_x11_replies()
{
    if (x11.connection == nullptr)
        return;
    xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(x11.connection);
    std::free(xcb_get_input_focus_reply(x11.connection, cookie, nullptr));
}

void stop_x11_pixels()
{
    destroy_image(x11.bitmap);
    if (x11.gc != nullptr)
        XFreeGC(x11.display, x11.gc);
    if (x11.bitmap_gc != 0)
        xcb_free_gc(x11.connection, x11.bitmap_gc);
    x11 = X11Pixels{};
}
