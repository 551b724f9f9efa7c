// Text console and keyboard as the address book sees them: the PC's text
// screen, its BIOS keyboard buffer, the DOS line input and Ctrl-Break.
//
// All text is single bytes in code page 852. The console keeps the screen in
// memory (text_screen.h) and hands it to the terminal device whenever the
// program is about to wait, so that only cells that changed reach the terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console_interfaces/break_request.h"
#include "platform/console_interfaces/text_screen.h"

class TerminalDevice;

// ---- Set-up -----------------------------------------------------------------

// Binds the console to a terminal device and starts with a blank screen in
// colour 7, cursor visible, empty key buffer and no Ctrl-Break marked. Also makes the PC show the screen before it
// waits.
void use_terminal_device(TerminalDevice* device);

// Shows the screen a last time and closes the terminal device (safe to call
// more than once).
void stop_console();

// ---- Screen output ----------------------------------------------------------

void clear_screen();                     // blank in current colours, cursor to 1,1
void set_text_colour(int colour);        // foreground 0-15; background unchanged
void move_cursor(int column, int row);   // 1-based; off-screen positions ignored
void write_text(std::string_view text);  // wraps at column 80, scrolls at row 25
void write_number(long value);           // decimal, unpadded
void write_character(std::uint8_t character);
// Steps the cursor back one cell (from column 1 to the end of the row above)
// and blanks that cell in the current colours: the echo of a character
// taken back, even where the echo had wrapped.
void erase_character_before_cursor();
void end_line();                         // CR LF
void write_line(std::string_view text);  // text, then end_line()
// BIOS cursor shape: start line 20h hides the cursor, 0Dh-0Eh shows it.
void set_cursor_shape(int start_line, int end_line);

// The screen as it stands (for the terminal device and for tests).
const TextScreen& console_screen();

// Hands what was written so far to the terminal; the console does this by
// itself before every wait for a key, and the speaker before every delay.
void show_console();

// ---- Keyboard ---------------------------------------------------------------

// True while a key waits in the keyboard buffer; never takes it. When nothing
// is waiting it waits for a key, a Ctrl-Break or the next second of the time
// of day, whichever comes first, so that polling loops (the main screen's
// clock) wake once per second and leave the processor idle otherwise.
bool key_available();

// Whether a key waits in the keyboard buffer, waiting at most `wait_ms` for
// one to come; never takes it.
bool key_arrives_within(int wait_ms);

// Takes the next key, waiting for one. An extended key gives 0 on this call
// and its scan code on the next.
std::uint8_t read_key();

// Throws away the keys typed and not taken yet, in the keyboard buffer and
// in the terminal.
void discard_typed_keys();

// Edited line input of at most 126 characters, echoed at the cursor:
// Backspace or Ctrl-S deletes one character, Esc or Ctrl-A all of them,
// Ctrl-D or Ctrl-F retypes one or all remaining characters of the previous
// line read, Enter ends the line (and moves to the next row); all other
// control and extended keys are ignored.
std::string read_line();

// Makes the previous line for Ctrl-D and Ctrl-F empty again (the program
// starts with it empty).
void forget_previous_line();

// A line of read_line() typed a key at a time, for a program that waits for
// something else meanwhile: the echo and the editing are read_line()'s.
struct LineEdit {
    std::string line;
    bool ended = false;  // by Enter
};

// Takes a key into the line if one comes within `wait_ms` and the line has
// not ended.
void edit_line_within(LineEdit& edit, int wait_ms);

// Reads the rest of the line as read_line() would, and gives it.
std::string finish_line(LineEdit& edit);

// ---- Ctrl-Break -------------------------------------------------------------

// A Ctrl-Break marked with note_break_request() (break_request.h: SIGINT,
// SIGTERM, SIGHUP, or Ctrl-C typed at the terminal) takes effect at the next
// screen write, key test or key read: waiting keys are discarded, "^C" and a
// line end are written, the break hook runs, and the program ends with exit
// code 255.

// Acts on a Ctrl-Break marked meanwhile, for a wait that neither writes to
// the screen nor reads a key (a delay notices it, but takes no action).
void check_ctrl_break();

// Work that must be finished before a Ctrl-Break ends the program (for
// example completing a record being typed). nullptr removes it.
using BreakHook = void (*)();
void set_break_hook(BreakHook hook);

// Silences the speaker, restores the terminal and ends the process with the
// given exit code.
[[noreturn]] void end_program(int exit_code);
