// Turns the keys ncurses reads from the terminal into the PC's key words.
// Pure functions: no terminal needed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/console_devices/terminal_device.h"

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
// order. An ESC followed in the same batch by a printable character or a
// function key means Alt with that key: the terminal sends Alt+key as ESC and
// the key at once. An ESC at the end of the batch, or before a control
// character, is the Esc key itself.
void decode_keys(const std::vector<TerminalKey>& batch, KeyQueue& keys);
