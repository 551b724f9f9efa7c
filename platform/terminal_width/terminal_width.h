// The terminal that a command-line program's standard output goes to.
#pragma once

// The number of columns of the terminal on standard output, or 0 when
// standard output is no terminal (a pipe, a file).
int output_terminal_columns();

// True when standard output is a terminal.
bool output_is_terminal();

// True when standard error goes to a terminal (where a progress line may be
// redrawn in place).
bool error_output_is_terminal();
