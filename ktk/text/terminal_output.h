// What list and find print on standard output: UTF-8, or the locale's
// character set when the locale names another one.
#pragma once

#include <string>
#include <string_view>

// Chooses the character set from the locale; called once before printing.
void start_terminal_output();

// Prints UTF-8 text, converted to the locale's character set.
void print_text(std::string_view utf8);

// Prints bytes as they are (an export's UTF-8).
void print_bytes(std::string_view bytes);

// True when standard output is a terminal.
bool printing_to_terminal();

// An export's UTF-8 as a terminal is to show it: its line ends as they are,
// every other control character as the picture that the PC's text screen
// shows for it, so that nothing in a field can steer the terminal.
std::string visible_export_text(std::string_view utf8);

// Prints an export's UTF-8 to a terminal, as visible_export_text gives it.
void print_visible(std::string_view utf8);

// Writes out what is printed; false after reporting a write that failed.
bool finish_output();

// A command-line argument in UTF-8.
std::string utf8_from_argument(std::string_view argument);

// The columns to fit a block into: the terminal's width, or 0 (no limit)
// when standard output is no terminal.
int output_columns();

// True when standard input and output are both a terminal: someone is
// there to answer a question.
bool asking_on_terminal();

// Prints the question (UTF-8, without a line end) and reads the answer, a
// line typed in the locale's character set, in UTF-8 without its line end.
// False at the end of the input (Ctrl-D).
bool ask_on_terminal(std::string_view question, std::string& answer);
