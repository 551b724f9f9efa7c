// The escape sequences that terminals send for the editing and function keys
// and the keypad, whatever terminal description TERM names: xterm, VT220 and
// PuTTY, rxvt, tmux and screen, and the Linux console. Used by the sequence
// decoder only.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/terminal/pc_key_tables.h"

namespace pc_keys {

// One key: the introducer after ESC ("[" CSI, "O" SS3, "[[" the Linux
// console's F1-F5), the number before the final byte (0 for none) and the
// final byte. A modifier parameter after the number (xterm's ";5") adds its
// modifiers to `modifiers`. `scan` is the extended key's plain scan code; a
// keypad key names its entry of the keypad table by `keypad` instead.
struct SequenceKey {
    std::string_view introducer;
    int number;
    char final;
    std::uint8_t scan;
    unsigned modifiers;
    char keypad;
};

constexpr SequenceKey sequence_table[] = {
    // VT220's editing keys (tmux, screen, PuTTY and the Linux console send
    // Find and Select for Home and End) and rxvt's Home and End.
    {"[", 1, '~', 71, 0, 0},
    {"[", 2, '~', 82, 0, 0},
    {"[", 3, '~', 83, 0, 0},
    {"[", 4, '~', 79, 0, 0},
    {"[", 5, '~', 73, 0, 0},
    {"[", 6, '~', 81, 0, 0},
    {"[", 7, '~', 71, 0, 0},
    {"[", 8, '~', 79, 0, 0},
    // Function keys: F1-F5 as rxvt and PuTTY send them, F5-F12 as all do.
    {"[", 11, '~', 59, 0, 0},
    {"[", 12, '~', 60, 0, 0},
    {"[", 13, '~', 61, 0, 0},
    {"[", 14, '~', 62, 0, 0},
    {"[", 15, '~', 63, 0, 0},
    {"[", 17, '~', 64, 0, 0},
    {"[", 18, '~', 65, 0, 0},
    {"[", 19, '~', 66, 0, 0},
    {"[", 20, '~', 67, 0, 0},
    {"[", 21, '~', 68, 0, 0},
    {"[", 23, '~', 133, 0, 0},
    {"[", 24, '~', 134, 0, 0},
    // Shift with F3-F10 on rxvt, PuTTY and the Linux console (VT220's F13-F20;
    // their Shift with F1 and F2 sends F11 and F12).
    {"[", 25, '~', 61, shift, 0},
    {"[", 26, '~', 62, shift, 0},
    {"[", 28, '~', 63, shift, 0},
    {"[", 29, '~', 64, shift, 0},
    {"[", 31, '~', 65, shift, 0},
    {"[", 32, '~', 66, shift, 0},
    {"[", 33, '~', 67, shift, 0},
    {"[", 34, '~', 68, shift, 0},
    // The cursor keys, Home and End, xterm's F1-F4 with modifiers, Shift+Tab,
    // and the keypad's middle key (xterm, the Linux console).
    {"[", 0, 'A', 72, 0, 0},
    {"[", 0, 'B', 80, 0, 0},
    {"[", 0, 'C', 77, 0, 0},
    {"[", 0, 'D', 75, 0, 0},
    {"[", 0, 'H', 71, 0, 0},
    {"[", 0, 'F', 79, 0, 0},
    {"[", 0, 'P', 59, 0, 0},
    {"[", 0, 'Q', 60, 0, 0},
    {"[", 0, 'R', 61, 0, 0},
    {"[", 0, 'S', 62, 0, 0},
    {"[", 0, 'Z', 15, 0, 0},
    {"[", 0, 'E', 0, 0, 'u'},
    {"[", 0, 'G', 0, 0, 'u'},
    // rxvt's Shift with the cursor keys.
    {"[", 0, 'a', 72, shift, 0},
    {"[", 0, 'b', 80, shift, 0},
    {"[", 0, 'c', 77, shift, 0},
    {"[", 0, 'd', 75, shift, 0},
    // The same in the cursor keys' application mode, and F1-F4 (xterm, tmux,
    // screen, VT220).
    {"O", 0, 'A', 72, 0, 0},
    {"O", 0, 'B', 80, 0, 0},
    {"O", 0, 'C', 77, 0, 0},
    {"O", 0, 'D', 75, 0, 0},
    {"O", 0, 'H', 71, 0, 0},
    {"O", 0, 'F', 79, 0, 0},
    {"O", 0, 'P', 59, 0, 0},
    {"O", 0, 'Q', 60, 0, 0},
    {"O", 0, 'R', 61, 0, 0},
    {"O", 0, 'S', 62, 0, 0},
    {"O", 0, 'E', 0, 0, 'u'},
    // rxvt's Ctrl with the cursor keys.
    {"O", 0, 'a', 72, ctrl, 0},
    {"O", 0, 'b', 80, ctrl, 0},
    {"O", 0, 'c', 77, ctrl, 0},
    {"O", 0, 'd', 75, ctrl, 0},
    // The Linux console's F1-F5.
    {"[[", 0, 'A', 59, 0, 0},
    {"[[", 0, 'B', 60, 0, 0},
    {"[[", 0, 'C', 61, 0, 0},
    {"[[", 0, 'D', 62, 0, 0},
    {"[[", 0, 'E', 63, 0, 0},
};

// rxvt ends a VT220 key's sequence with one of these instead of "~" to add
// modifiers: "$" Shift, "^" Ctrl, "@" Ctrl and Shift.
struct ModifierFinal {
    char final;
    unsigned modifiers;
};

constexpr ModifierFinal modifier_finals[] = {
    {'$', shift},
    {'^', ctrl},
    {'@', ctrl | shift},
};

}  // namespace pc_keys
