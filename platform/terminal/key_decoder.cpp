// ---- Terminal keys to PC key words ---------------------------------------------
#include "platform/terminal/key_decoder.h"

#include <curses.h>

#include <cstdint>
#include <string_view>

#include "platform/codepage/cp852.h"

namespace {

// Modifier bits, numbered as terminals number them in their key sequences
// and extended key names (the digit in "kUP5" is one more than the bits).
constexpr unsigned shift = 1;
constexpr unsigned alt = 2;
constexpr unsigned ctrl = 4;

// ---- The keys ----

// Every function key ncurses reports with a code of its own. `stem` names the
// modified forms the terminal reports as extended keys ("kUP" in "kUP5");
// `character` is set for the few that are ordinary keys on the PC;
// `modifiers` are the ones the code itself implies.
struct KeyEntry {
    int code;
    const char* stem;
    std::uint8_t character;
    std::uint8_t scan;
    unsigned modifiers;
};

constexpr KeyEntry key_table[] = {
    {KEY_F(1), nullptr, 0, 59, 0},        {KEY_F(2), nullptr, 0, 60, 0},
    {KEY_F(3), nullptr, 0, 61, 0},        {KEY_F(4), nullptr, 0, 62, 0},
    {KEY_F(5), nullptr, 0, 63, 0},        {KEY_F(6), nullptr, 0, 64, 0},
    {KEY_F(7), nullptr, 0, 65, 0},        {KEY_F(8), nullptr, 0, 66, 0},
    {KEY_F(9), nullptr, 0, 67, 0},        {KEY_F(10), nullptr, 0, 68, 0},
    {KEY_F(11), nullptr, 0, 133, 0},      {KEY_F(12), nullptr, 0, 134, 0},
    {KEY_HOME, "kHOM", 0, 71, 0},         {KEY_UP, "kUP", 0, 72, 0},
    {KEY_PPAGE, "kPRV", 0, 73, 0},        {KEY_LEFT, "kLFT", 0, 75, 0},
    {KEY_RIGHT, "kRIT", 0, 77, 0},        {KEY_END, "kEND", 0, 79, 0},
    {KEY_DOWN, "kDN", 0, 80, 0},          {KEY_NPAGE, "kNXT", 0, 81, 0},
    {KEY_IC, "kIC", 0, 82, 0},            {KEY_DC, "kDC", 0, 83, 0},
    {KEY_A1, nullptr, 0, 71, 0},          {KEY_A3, nullptr, 0, 73, 0},
    {KEY_C1, nullptr, 0, 79, 0},          {KEY_C3, nullptr, 0, 81, 0},
    {KEY_SHOME, nullptr, 0, 71, shift},   {KEY_SR, nullptr, 0, 72, shift},
    {KEY_SPREVIOUS, nullptr, 0, 73, shift}, {KEY_SLEFT, nullptr, 0, 75, shift},
    {KEY_SRIGHT, nullptr, 0, 77, shift},  {KEY_SEND, nullptr, 0, 79, shift},
    {KEY_SF, nullptr, 0, 80, shift},      {KEY_SNEXT, nullptr, 0, 81, shift},
    {KEY_SIC, nullptr, 0, 82, shift},     {KEY_SDC, nullptr, 0, 83, shift},
    {KEY_BTAB, nullptr, 0, 15, 0},
    {KEY_ENTER, nullptr, 13, 0, 0},       {KEY_BACKSPACE, nullptr, 8, 0, 0},
};

// Function keys 13 to 63 (the last one ncurses has) are F1-F12 again, twelve
// at a time with these modifiers.
constexpr unsigned function_key_groups[] = {0, shift, ctrl, ctrl | shift, alt, alt | shift};
constexpr int last_function_key = 63;

// ---- The modifiers ----

// What Shift, Ctrl and Alt make of the extended keys that have modified forms.
// With several modifiers held, Alt counts before Ctrl before Shift.
struct ModifiedScans {
    std::uint8_t plain;
    std::uint8_t shift;
    std::uint8_t ctrl;
    std::uint8_t alt;
};

constexpr ModifiedScans modifier_table[] = {
    {59, 84, 94, 104},   {60, 85, 95, 105},   {61, 86, 96, 106},   {62, 87, 97, 107},
    {63, 88, 98, 108},   {64, 89, 99, 109},   {65, 90, 100, 110},  {66, 91, 101, 111},
    {67, 92, 102, 112},  {68, 93, 103, 113},  {133, 135, 137, 139}, {134, 136, 138, 140},
    {71, 71, 119, 151},  {72, 72, 141, 152},  {73, 73, 132, 153},  {75, 75, 115, 155},
    {77, 77, 116, 157},  {79, 79, 117, 159},  {80, 80, 145, 160},  {81, 81, 118, 161},
    {82, 82, 146, 162},  {83, 83, 147, 163},
};

// What Alt makes of the typing keys, row by row: codes consecutive from the
// one of the row's first key (the letters keep their own scan codes).
struct AltRow {
    std::uint8_t first_scan;
    std::string_view keys;
};

constexpr AltRow alt_rows[] = {
    {120, "1234567890-="},
    {16, "qwertyuiop"},
    {30, "asdfghjkl"},
    {44, "zxcvbnm"},
};

std::optional<PcKey> extended_key(std::uint8_t scan, unsigned modifiers)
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

// ---- Function keys ----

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
    modifiers |= entry->modifiers;
    if (entry->character != 0) {
        if (modifiers != 0)
            return std::nullopt;
        return PcKey{entry->character, 0};
    }
    return extended_key(entry->scan, modifiers);
}

// ---- Typed characters ----

std::optional<PcKey> decode_character(int code)
{
    constexpr int backspace = 8;
    constexpr int enter = 13;
    if (code == '\n' || code == '\r')
        return PcKey{enter, 0};
    if (code == 127)
        return PcKey{backspace, 0};
    if (code > 0 && code < 32)
        return PcKey{static_cast<std::uint8_t>(code), 0};
    if (code <= 0)
        return std::nullopt;
    int byte = cp852_from_unicode(static_cast<wchar_t>(code));
    if (byte < 0)
        return std::nullopt;
    return PcKey{static_cast<std::uint8_t>(byte), 0};
}

std::optional<PcKey> decode_alt_character(int code)
{
    if (code <= 0 || code >= 128)
        return std::nullopt;
    if (code >= 'A' && code <= 'Z')
        code += 'a' - 'A';
    for (const AltRow& row : alt_rows) {
        std::size_t at = row.keys.find(static_cast<char>(code));
        if (at != std::string_view::npos)
            return PcKey{0, static_cast<std::uint8_t>(row.first_scan + at)};
    }
    return std::nullopt;
}

bool is_escape(const TerminalKey& key)
{
    return !key.function_key && key.code == 27;
}

// Whether a key after an ESC makes it Alt: function keys and printable
// characters do, control characters (another ESC, Ctrl-C) stand for themselves.
bool combines_with_alt(const TerminalKey& key)
{
    return key.function_key || (key.code >= 32 && key.code != 127);
}

}  // namespace

// ---- Decoding ----

std::optional<PcKey> decode_key(const TerminalKey& key, bool with_alt)
{
    if (key.function_key)
        return decode_function_key(key, with_alt ? alt : 0);
    if (with_alt)
        return decode_alt_character(key.code);
    return decode_character(key.code);
}

void decode_keys(const std::vector<TerminalKey>& batch, KeyQueue& keys)
{
    for (std::size_t i = 0; i < batch.size(); ++i) {
        bool with_alt = is_escape(batch[i]) && i + 1 < batch.size() && combines_with_alt(batch[i + 1]);
        if (with_alt)
            ++i;
        if (std::optional<PcKey> key = decode_key(batch[i], with_alt))
            keys.push_back(*key);
    }
}
