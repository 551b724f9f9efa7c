// What the console needs from a terminal: PC key words in, the text screen
// out. The real device drives a terminal through ncursesw; tests use a
// scripted one.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/console_interfaces/text_screen.h"

// A key as the PC BIOS delivers it. `character` 0 marks an extended key, whose
// meaning is then its `scan` code (F1 59, Up 72, Alt+N 49, ...). For ordinary
// keys only `character` matters (code page 852; Enter 13, Esc 27, Backspace 8,
// Tab 9, Ctrl-A..Ctrl-Z 1..26).
struct PcKey {
    std::uint8_t character = 0;
    std::uint8_t scan = 0;
    bool operator==(const PcKey&) const = default;
};

using KeyQueue = std::deque<PcKey>;

class TerminalDevice {
public:
    virtual ~TerminalDevice() = default;

    // Waits at most `wait_ms` milliseconds for input (0: only what is there
    // already) and takes the next key from it, appending it to `keys`
    // (nothing when no key came, or bytes that make no PC key). Keys typed
    // after it stay in the terminal until they are taken, so that those the
    // program never takes are there for the next program, as on the PC.
    // A Ctrl-C typed meanwhile is the terminal's interrupt (SIGINT, which
    // calls note_break_request()); a byte 3 that was queued before is a key.
    virtual void collect_keys(int wait_ms, KeyQueue& keys) = 0;

    // While the program waits out a delay (a melody): takes nothing, so that
    // keys typed meanwhile stay in the terminal, in order, and notes when they
    // come, so that Esc and a key typed after it stay two keys once taken.
    // A Ctrl-C marks a Ctrl-Break at once. Returns when input has arrived, a
    // signal came or `wait_ms` have passed.
    virtual void watch_input(int wait_ms) = 0;

    // Brings the terminal in line with `screen`: sends only the cells and
    // colours that changed since the last call, then cursor position and
    // visibility. Redraws everything after a terminal resize.
    virtual void show(const TextScreen& screen) = 0;

    // Throws away input that has been typed but not collected yet.
    virtual void discard_input() = 0;

    // Leaves the terminal in its normal mode with the cursor visible and the
    // last screen still on it. Called once, as the program ends.
    virtual void close() = 0;
};
