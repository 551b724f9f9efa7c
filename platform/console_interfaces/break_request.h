// The Ctrl-Break flag between the devices that notice a break (the terminal
// reading a typed Ctrl-C, the signal handlers for SIGINT, SIGTERM and SIGHUP)
// and the console, which acts on it at its next screen write or key read.
#pragma once

// Async-signal-safe: marks a Ctrl-Break.
void note_break_request();

// Whether a Ctrl-Break has been marked and not yet taken.
bool break_requested();

// Takes the mark: true once for each Ctrl-Break marked.
bool take_break_request();

// Forgets a mark not yet taken.
void forget_break_request();
