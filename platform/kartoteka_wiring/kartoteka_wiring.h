// Start and end of the real PC services for the address book.
#pragma once

// Sets the locale, opens the terminal (ncursesw) and the speaker (SDL2 audio)
// and installs the Ctrl-Break signals. On failure says why on stderr and
// returns false, with the terminal untouched.
bool start_kartoteka_wiring();

// Silences the speaker and leaves the terminal in its normal mode, the last
// screen still visible.
void stop_kartoteka_wiring();
