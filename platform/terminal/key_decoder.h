// Turns the keys ncurses reads from the terminal into the PC's key words.
// Pure functions: no terminal needed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/console_interfaces/terminal_device.h"

// One key as ncurses' get_wch() delivers it.
struct TerminalKey {
    bool function_key = false;  // get_wch() said KEY_CODE_YES: `code` is a KEY_ code
    int code = 0;               // the KEY_ code, or the typed character
    std::string name;           // keyname() of a function key; the terminal's own
                                // extended keys ("kUP5") are known by it only
};

// The PC key for one terminal key, with Alt held or not; nothing for a key
// the PC has no key word for.
std::optional<PcKey> decode_key(const TerminalKey& key, bool with_alt);

// Decodes keys that were read back to back and appends them to `keys` in
// order. Keys read in one batch arrived together: ncurses hands over an ESC
// only once its next byte has come or the escape delay has passed without
// one, so a terminal's Alt+key (ESC and the key) is read in one batch and a
// key typed after Esc is not. In a batch, an ESC followed by a key that has
// an Alt form means Alt with that key; an ESC at the end of a batch, or
// before a control character without an Alt form, is the Esc key itself.
void decode_keys(const std::vector<TerminalKey>& batch, KeyQueue& keys);

// The modifier bits of the two functions below: 1 Shift, 2 Alt, 4 Ctrl, as
// terminals number them (their modifier parameter is one more).

// An extended key, by its plain scan code, with modifiers held; Alt counts
// before Ctrl before Shift. Nothing where the PC has no key word for it.
std::optional<PcKey> extended_key_with(std::uint8_t scan, unsigned modifiers);

// The keypad key that ESC O `final` stands for in the keypad's application
// mode, with NumLock on: plain, or with Alt alone; nothing for any other
// final or modifiers.
std::optional<PcKey> keypad_key_with(char final, unsigned modifiers);
