// The bytes of one key as a terminal sends them, and the PC key of an
// escape sequence. Pure functions: no terminal needed.
//
// A key is one character (UTF-8), Alt with one (ESC first), or an escape
// sequence by ECMA-48's grammar: CSI (ESC [) or SS3 (ESC O), parameter bytes,
// intermediate bytes and a final byte; the Linux console's ESC [ [ and a
// letter; and Alt (one ESC more) before any of them.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/console_interfaces/terminal_device.h"
#include "platform/terminal/key_decoder.h"

// How the bytes at the head of the input begin a key. Once `known`, the key
// is their first `length` bytes and the rest begins the next key; until then
// the bytes that come with them belong to the key, and when no more come the
// key is all of them.
struct KeyExtent {
    bool known = false;
    std::size_t length = 0;
};
KeyExtent key_extent(std::string_view bytes);

// Whether one key's bytes are an escape sequence (ESC [ or ESC O and more),
// after an ESC for Alt or not: those the sequence decoder takes.
bool is_escape_sequence(std::string_view key);

// The PC key of an escape sequence by the table of what terminals send,
// whatever TERM says; nothing for a sequence that no key of the PC sends (it
// is swallowed whole, never typed as characters).
std::optional<PcKey> decode_escape_sequence(std::string_view key);

// The PC key of an escape sequence, where the terminal description names
// the sequence `named` (a function key; none when it names none): its name
// decides where it gives a PC key, the table otherwise. F13 and above name no
// modifiers of their own (xterm sends Shift+F1 as F13, rxvt and the Linux
// console Shift+F3), so the table decides for them.
std::optional<PcKey> decode_sequence_key(std::string_view key, const TerminalKey& named);
