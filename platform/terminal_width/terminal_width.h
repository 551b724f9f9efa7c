// The terminal that a command-line program's standard output goes to, and
// whether its standard input comes from one.
#pragma once

// The number of columns of the terminal on standard output, or 0 when
// standard output is no terminal (a pipe, a file).
int output_terminal_columns();

// True when standard output is a terminal.
bool output_is_terminal();

// True when standard error goes to a terminal (where a progress line may be
// redrawn in place).
bool error_output_is_terminal();

// True when standard input is a terminal (where a question may be asked).
bool input_is_terminal();
