// Draws the PC's text screen on the terminal through ncursesw: 16 foreground
// colours on black, code page 852 shown as Unicode, only what changed.
#pragma once

#include "platform/console_interfaces/text_screen.h"

struct ScreenPainter {
    TextScreen shown;              // the screen as last drawn
    bool drawn = false;            // whether `shown` is on the terminal yet
    int cursor_visibility = -1;    // as last set with curs_set(); -1 not yet
    bool colour_pairs = false;     // pairs 1-16 hold the PC colours 0-15
    bool bold_for_bright = false;  // colours 8-15 are 0-7 in bold
    wchar_t glyphs[256] = {};      // what each code page 852 byte is drawn as
};

// Sets up colours and characters for the current ncurses screen.
void start_painter(ScreenPainter& painter);

// Draws the cells of `screen` that differ from what was drawn last, then
// places the cursor and shows or hides it.
void paint_screen(ScreenPainter& painter, const TextScreen& screen);

// Draws the last screen again in full, for a terminal whose size changed.
void repaint_screen(ScreenPainter& painter);
