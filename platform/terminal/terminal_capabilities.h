// The few terminfo details the terminal device handles below ncurses.
#pragma once

#include <cstdio>

enum class TerminalSupport { usable, unknown_type, no_cursor_addressing };

// Whether terminfo knows the terminal type and the terminal can move its
// cursor to any cell. Only reads terminfo: sends nothing to the terminal.
TerminalSupport check_terminal_type(const char* type, int output_fd);

// Makes ncurses stay on the terminal's normal screen: no switch to the
// alternate screen at start and none back at the end, so that the program's
// last screen stays visible after it ends. Call right after newterm().
void stay_on_normal_screen(std::FILE* output);

// After endwin(): puts the terminal's cursor on row and column (0-based),
// writing to `output`.
void leave_cursor_at(std::FILE* output, int row, int column);
