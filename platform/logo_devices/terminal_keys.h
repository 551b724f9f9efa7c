// Keys typed in the terminal that started the logo program. While the
// program runs the terminal delivers each key at once and does not echo it;
// keys are only looked at, never read, so that they stay for whatever runs
// next in that terminal.
#pragma once

// Takes over standard input if it is the terminal and the program runs in
// its foreground; otherwise the terminal is left alone and never has keys.
void start_terminal_keys();

// True while a key typed in the terminal waits unread.
bool terminal_key_waiting();

// Gives the terminal its settings back, keeping the keys typed but not read.
void stop_terminal_keys();
