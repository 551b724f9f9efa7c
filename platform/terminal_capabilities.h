// The few terminfo details the terminal device handles below ncurses.
#pragma once

#include <cstdio>

// Whether the current terminal can move its cursor to any cell.
bool can_address_cursor();

// Makes ncurses stay on the terminal's normal screen: no switch to the
// alternate screen at start and none back at the end, so that the program's
// last screen stays visible after it ends. Call right after newterm().
void stay_on_normal_screen(std::FILE* output);

// After endwin(): puts the terminal's cursor on row and column (0-based),
// writing to `output`.
void leave_cursor_at(std::FILE* output, int row, int column);
