// The framebuffer put straight into SDL's window when that window is an X11
// one. The pixels go out on the connection and the program goes on without
// waiting for the X server to answer (SDL's own window surface waits for a
// round trip at every update, which wakes the program a second time per
// drawing), and an area of at most two colours, as every drawing of the
// logo is, goes as a bitmap of one bit a pixel with the two colours set, in
// one request written by XCB under the display's Xlib.
#pragma once

#include "platform/bgi/driver_file.h"
#include "platform/bgi/framebuffer.h"

struct SDL_Window;

// Starts for `window`, which shows each framebuffer pixel as scale x scale
// pixels of the palette's colours. False, with nothing kept, when the
// window is not on X11 or its visual has no 32-bit pixels of red, green and
// blue masks.
bool start_x11_pixels(SDL_Window* window, const Palette& palette, int scale);

// Sends the framebuffer's pixels inside `area` to the window.
void put_x11_pixels(const Framebuffer& framebuffer, const ChangedArea& area);

// Whether events from the X server wait to be handled, read into Xlib's
// queue: a look at the connection that never blocks.
bool x11_events_waiting();

// Waits for one answer of the X server, to a request of XCB's own. Xlib
// keeps the last of its requests that had an answer as pending until an
// answer to a later request comes, and reads the connection once more for it
// at every look for events; this is that later answer. For after SDL has
// handled events, which can send such requests.
void settle_x11_replies();

void stop_x11_pixels();
