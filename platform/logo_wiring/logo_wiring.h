// Start and end of the real PC services for the logo program: the interval
// timer emulated on the monotonic clock, the BGI graphics in an SDL2 window,
// the keyboard check on that window and on the starting terminal, and the
// pseudo-random generator. The driver and font files come from the current
// directory, else from the data folder of the program's install.
#pragma once

#include <cstdint>

#include "platform/bgi/bgi_graphics.h"

// Installs the real devices behind ports.h, bgi.h, bios_keyboard.h and
// random_source.h. Nothing is shown until graphics is started.
// `awaited_timer_fall` is the fall of the timer's count that the program's
// delay waits for between two samples, 0 for none, and `timer_delay_periods`
// how many such periods one delay waits (see awaited_fall_timer.h).
void start_logo_wiring(std::uint16_t awaited_timer_fall, std::uint16_t timer_delay_periods);

// The real graphics layer (for reading its framebuffer).
BgiGraphics& logo_graphics();

// Closes the window, gives the terminal its settings back (keys typed but not
// read stay in it) and ends the process with that exit code.
[[noreturn]] void end_logo_program(int exit_code);
