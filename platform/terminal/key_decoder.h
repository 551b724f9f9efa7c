// Turns the keys ncurses reads from the terminal into the PC's key words.
// Pure functions: no terminal needed.
#pragma once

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
// an Alt form means Alt with that key, and ESC O and a keypad letter is a
// keypad key; an ESC at the end of a batch, or before a control character
// without an Alt form, is the Esc key itself.
void decode_keys(const std::vector<TerminalKey>& batch, KeyQueue& keys);
