// The real display: an SDL2 window showing the framebuffer, scaled up by a
// whole factor where the desktop has room, and the keys typed into it. On
// X11 the pixels go to the X server past SDL (x11_pixels.h), whose window
// surface waits for the server's answer at every drawing.
#pragma once

#include "platform/bgi/display_device.h"

// `end_program` is called with exit code 0 when the window's close button is
// pressed. The window is made when the graphics layer sets a mode, and is
// mapped on the desktop once the first drawing is shown in it (what waits for
// the window waits for the picture); without a display to show it on (SDL
// falling back to its offscreen or dummy video driver without being asked for
// it) setting the mode fails.
DisplayDevice* open_sdl_display(void (*end_program)(int exit_code));

// Handles the window's waiting events and tells whether a keystroke has been
// typed into it. Keystrokes are kept, never taken: once one has arrived the
// answer stays true. Modifier and lock keys alone are not keystrokes.
bool window_key_waiting();

// Closes the window, if one is open.
void close_sdl_display();
