// Shared between the console's own source files; not for the program.
#pragma once

#include "platform/console_devices/text_screen.h"

// The screen for in-place changes; marks it as changed.
TextScreen& screen_for_update();

// Acts on a pending Ctrl-Break (never returns then).
void check_break();
