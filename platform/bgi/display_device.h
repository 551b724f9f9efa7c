// What the graphics layer needs from a screen: a mode of a given size in 16
// palette colours, and a way to show the framebuffer. The real device is an
// SDL2 window (sdl_display.h); tests use one that only records.
#pragma once

#include "platform/bgi/driver_file.h"
#include "platform/bgi/framebuffer.h"

class DisplayDevice {
public:
    virtual ~DisplayDevice() = default;

    // Sets a width x height mode showing the palette's 16 entries, all
    // pixels entry 0. False when the mode cannot be set (no screen to show
    // it on).
    virtual bool set_mode(int width, int height, const Palette& palette) = 0;
    // Shows the framebuffer's pixels inside `area` (all others are unchanged
    // since the last call).
    virtual void show(const Framebuffer& framebuffer, const ChangedArea& area) = 0;
};
