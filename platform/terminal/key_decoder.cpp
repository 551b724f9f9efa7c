// ---- Terminal keys to PC key words ---------------------------------------------
#include "platform/terminal/key_decoder.h"

#include <curses.h>

#include <cstdint>
#include <string_view>

#include "platform/codepage/cp852.h"
#include "platform/terminal/pc_key_tables.h"

namespace {

using namespace pc_keys;

constexpr int escape = 27;
constexpr int backspace = 8;
constexpr int enter = 13;
constexpr int delete_character = 127;
constexpr std::uint8_t ctrl_z = 26;
// Ctrl-@ (and Ctrl-Space, which terminals send alike) is an extended key.
constexpr std::uint8_t ctrl_at_scan = 3;
constexpr std::uint8_t alt_backspace_scan = 14;

// ---- Extended keys ----

const KeyEntry* entry_for_code(int code)
{
    for (const KeyEntry& entry : key_table) {
        if (entry.code == code)
            return &entry;
    }
    return nullptr;
}

// An extended key name: a stem from the key table and a modifier digit 2-8,
// or no digit for Shift.
const KeyEntry* entry_for_name(std::string_view name, unsigned& modifiers)
{
    unsigned digit_modifiers = shift;
    if (!name.empty() && name.back() >= '0' && name.back() <= '9') {
        int digit = name.back() - '0';
        if (digit < 2 || digit > 8)
            return nullptr;
        digit_modifiers = static_cast<unsigned>(digit - 1);
        name.remove_suffix(1);
    }
    for (const KeyEntry& entry : key_table) {
        if (entry.stem != nullptr && name == entry.stem) {
            modifiers |= digit_modifiers;
            return &entry;
        }
    }
    return nullptr;
}

const KeyEntry* entry_for_function_key(const TerminalKey& key, unsigned& modifiers)
{
    constexpr int group_size = 12;
    int number = key.code - KEY_F0;
    if (number > group_size && number <= last_function_key) {
        modifiers |= function_key_groups[(number - 1) / group_size];
        return entry_for_code(KEY_F((number - 1) % group_size + 1));
    }
    if (const KeyEntry* entry = entry_for_code(key.code))
        return entry;
    return entry_for_name(key.name, modifiers);
}

std::optional<PcKey> decode_function_key(const TerminalKey& key, unsigned modifiers)
{
    const KeyEntry* entry = entry_for_function_key(key, modifiers);
    if (entry == nullptr)
        return std::nullopt;
    return extended_key_with(entry->scan, modifiers | entry->modifiers);
}

// ---- The keypad ----

// A keypad key that the terminal description names.
const KeypadEntry* keypad_entry_for(const TerminalKey& key)
{
    for (const KeypadEntry& entry : keypad_table) {
        if ((entry.code != 0 && entry.code == key.code) || (entry.name != nullptr && key.name == entry.name))
            return &entry;
    }
    return nullptr;
}

std::optional<PcKey> decode_keypad(const KeypadEntry& entry, bool with_alt)
{
    if (!with_alt)
        return PcKey{entry.character, 0};
    if (entry.alt_scan == 0)
        return std::nullopt;
    return PcKey{0, entry.alt_scan};
}

// ---- Typed characters ----

std::optional<PcKey> decode_character(int code)
{
    if (code == 0)
        return PcKey{0, ctrl_at_scan};
    if (code == '\r')
        return PcKey{enter, 0};
    if (code == delete_character)
        return PcKey{backspace, 0};
    if (code > 0 && code < 32)
        return PcKey{static_cast<std::uint8_t>(code), 0};
    if (code < 0)
        return std::nullopt;
    int byte = cp852_from_unicode(static_cast<wchar_t>(code));
    if (byte < 0)
        return std::nullopt;
    return PcKey{static_cast<std::uint8_t>(byte), 0};
}

std::optional<PcKey> decode_alt_character(int code)
{
    if (code == ' ')
        return PcKey{' ', 0};
    for (const AltControl& control : alt_controls) {
        if (control.code == code)
            return PcKey{0, control.scan};
    }
    if (code <= ' ' || code >= delete_character)
        return std::nullopt;
    for (const AltRow& row : alt_rows) {
        for (std::string_view keys : {row.keys, row.shifted}) {
            std::size_t at = keys.find(static_cast<char>(code));
            if (at != std::string_view::npos)
                return PcKey{0, static_cast<std::uint8_t>(row.first_scan + at)};
        }
    }
    return std::nullopt;
}

// Whether a key after an ESC makes it Alt: function keys, printable
// characters and the control keys with an Alt form do; other control
// characters (Ctrl-C, Ctrl-A) stand for themselves.
bool combines_with_alt(const TerminalKey& key)
{
    if (key.function_key || (key.code >= ' ' && key.code != delete_character))
        return true;
    for (const AltControl& control : alt_controls) {
        if (control.code == key.code)
            return true;
    }
    return false;
}

// ---- Keys read together ----

bool is_character(const TerminalKey& key, int code)
{
    return !key.function_key && key.code == code;
}

// One terminal key, as the keys around it may take it.
struct Unit {
    bool lone_escape = false;
    bool takes_alt = false;  // an ESC before it is Alt
    std::optional<PcKey> plain;
    std::optional<PcKey> with_alt;
};

Unit unit_at(const std::vector<TerminalKey>& batch, std::size_t i)
{
    const TerminalKey& key = batch[i];
    Unit unit;
    unit.lone_escape = is_character(key, escape);
    unit.takes_alt = combines_with_alt(key);
    unit.plain = decode_key(key, false);
    unit.with_alt = decode_key(key, true);
    return unit;
}

}  // namespace

// ---- Decoding ----

std::optional<PcKey> extended_key_with(std::uint8_t scan, unsigned modifiers)
{
    if (modifiers == 0)
        return PcKey{0, scan};
    for (const ModifiedScans& row : modifier_table) {
        if (row.plain != scan)
            continue;
        return PcKey{0, (modifiers & alt) ? row.alt : (modifiers & ctrl) ? row.ctrl : row.shift};
    }
    return std::nullopt;
}

std::optional<PcKey> keypad_key_with(char final, unsigned modifiers)
{
    if ((modifiers & ~alt) != 0)
        return std::nullopt;
    for (const KeypadEntry& entry : keypad_table) {
        if (entry.final == final)
            return decode_keypad(entry, modifiers == alt);
    }
    return std::nullopt;
}

std::optional<PcKey> decode_key(const TerminalKey& key, bool with_alt)
{
    if (!key.function_key)
        return with_alt ? decode_alt_character(key.code) : decode_character(key.code);
    if (key.code == KEY_BACKSPACE)
        return with_alt ? PcKey{0, alt_backspace_scan} : PcKey{backspace, 0};
    // The Linux console's description names Ctrl-Z the Suspend key; it is a
    // key like the other Ctrl-letters.
    if (key.code == KEY_SUSPEND)
        return with_alt ? std::nullopt : std::optional<PcKey>(PcKey{ctrl_z, 0});
    if (const KeypadEntry* entry = keypad_entry_for(key))
        return decode_keypad(*entry, with_alt);
    return decode_function_key(key, with_alt ? alt : 0);
}

void decode_keys(const std::vector<TerminalKey>& batch, KeyQueue& keys)
{
    std::size_t i = 0;
    while (i < batch.size()) {
        Unit unit = unit_at(batch, i);
        if (unit.lone_escape && i + 1 < batch.size()) {
            Unit next = unit_at(batch, i + 1);
            // ESC ESC and a key is Esc, then Alt with the key; ESC ESC alone is Alt+Esc.
            bool next_starts_alt = next.lone_escape && i + 2 < batch.size() && unit_at(batch, i + 2).takes_alt;
            if (next.takes_alt && !next_starts_alt) {
                if (next.with_alt)
                    keys.push_back(*next.with_alt);
                i += 2;
                continue;
            }
        }
        if (unit.plain)
            keys.push_back(*unit.plain);
        ++i;
    }
}
