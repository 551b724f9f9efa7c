// Standard error sent to /dev/null for a while: the sound and video libraries
// report a missing sound card or display there, which is the user's terminal.
// Shared by the address book's speaker and the logo's window.
#pragma once

struct QuietStderr {
    int saved = -1;  // the real standard error while it is quiet
};

// Points standard error at /dev/null; gives what restore_stderr() needs.
QuietStderr silence_stderr();

// Points standard error back where it was.
void restore_stderr(QuietStderr quiet);
