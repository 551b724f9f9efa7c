// The PC keyboard's key words, as the BIOS of an enhanced keyboard gives them
// (INT 16h), for the keys a terminal can send. Used by the key decoder only.
#pragma once

#include <curses.h>

#include <cstdint>
#include <string_view>

namespace pc_keys {

// Modifier bits, numbered as terminals number them in their key sequences
// and extended key names (the digit in "kUP5" is one more than the bits).
constexpr unsigned shift = 1;
constexpr unsigned alt = 2;
constexpr unsigned ctrl = 4;

// ---- Function keys --------------------------------------------------------------

// Every function key ncurses reports with a code of its own. `stem` names the
// modified forms the terminal reports as extended keys ("kUP" in "kUP5");
// `modifiers` are the ones the code itself implies.
struct KeyEntry {
    int code;
    const char* stem;
    std::uint8_t scan;
    unsigned modifiers;
};

constexpr KeyEntry key_table[] = {
    {KEY_F(1), nullptr, 59, 0},
    {KEY_F(2), nullptr, 60, 0},
    {KEY_F(3), nullptr, 61, 0},
    {KEY_F(4), nullptr, 62, 0},
    {KEY_F(5), nullptr, 63, 0},
    {KEY_F(6), nullptr, 64, 0},
    {KEY_F(7), nullptr, 65, 0},
    {KEY_F(8), nullptr, 66, 0},
    {KEY_F(9), nullptr, 67, 0},
    {KEY_F(10), nullptr, 68, 0},
    {KEY_F(11), nullptr, 133, 0},
    {KEY_F(12), nullptr, 134, 0},
    {KEY_HOME, "kHOM", 71, 0},
    {KEY_UP, "kUP", 72, 0},
    {KEY_PPAGE, "kPRV", 73, 0},
    {KEY_LEFT, "kLFT", 75, 0},
    {KEY_RIGHT, "kRIT", 77, 0},
    {KEY_END, "kEND", 79, 0},
    {KEY_DOWN, "kDN", 80, 0},
    {KEY_NPAGE, "kNXT", 81, 0},
    {KEY_IC, "kIC", 82, 0},
    {KEY_DC, "kDC", 83, 0},
    {KEY_SHOME, nullptr, 71, shift},
    {KEY_SR, nullptr, 72, shift},
    {KEY_SPREVIOUS, nullptr, 73, shift},
    {KEY_SLEFT, nullptr, 75, shift},
    {KEY_SRIGHT, nullptr, 77, shift},
    {KEY_SEND, nullptr, 79, shift},
    {KEY_SF, nullptr, 80, shift},
    {KEY_SNEXT, nullptr, 81, shift},
    {KEY_SIC, nullptr, 82, shift},
    {KEY_SDC, nullptr, 83, shift},
    {KEY_BTAB, nullptr, 15, 0},
};

// Function keys 13 to 63 (the last one ncurses has) are F1-F12 again, twelve
// at a time with these modifiers.
constexpr unsigned function_key_groups[] = {0, shift, ctrl, ctrl | shift, alt, alt | shift};
constexpr int last_function_key = 63;

// What Shift, Ctrl and Alt make of the extended keys that have modified forms.
// With several modifiers held, Alt counts before Ctrl before Shift.
struct ModifiedScans {
    std::uint8_t plain;
    std::uint8_t shift;
    std::uint8_t ctrl;
    std::uint8_t alt;
};

constexpr ModifiedScans modifier_table[] = {
    {59, 84, 94, 104},    {60, 85, 95, 105},    {61, 86, 96, 106},  {62, 87, 97, 107},  {63, 88, 98, 108},
    {64, 89, 99, 109},    {65, 90, 100, 110},   {66, 91, 101, 111}, {67, 92, 102, 112}, {68, 93, 103, 113},
    {133, 135, 137, 139}, {134, 136, 138, 140}, {71, 71, 119, 151}, {72, 72, 141, 152}, {73, 73, 132, 153},
    {75, 75, 115, 155},   {77, 77, 116, 157},   {79, 79, 117, 159}, {80, 80, 145, 160}, {81, 81, 118, 161},
    {82, 82, 146, 162},   {83, 83, 147, 163},
};

// ---- The keypad ------------------------------------------------------------------

// The keypad with NumLock on, as a terminal in application-keypad mode sends
// it: ESC O and `final`, which the terminal description may name (`code`, or
// an extended key `name`). `alt_scan` is the key word's scan code with Alt
// held, 0 where Alt gives no key (Alt with the digits composes a character
// code on the PC, which a terminal cannot show).
struct KeypadEntry {
    char final;
    int code;
    const char* name;
    std::uint8_t character;
    std::uint8_t alt_scan;
};

constexpr KeypadEntry keypad_table[] = {
    {'p', 0, "kpZRO", '0', 0},      {'q', KEY_C1, nullptr, '1', 0}, {'r', 0, "kc2", '2', 0},
    {'s', KEY_C3, nullptr, '3', 0}, {'t', 0, "kb1", '4', 0},        {'u', KEY_B2, nullptr, '5', 0},
    {'v', 0, "kb3", '6', 0},        {'w', KEY_A1, nullptr, '7', 0}, {'x', 0, "ka2", '8', 0},
    {'y', KEY_A3, nullptr, '9', 0}, {'n', 0, "kpDOT", '.', 0},      {'M', KEY_ENTER, nullptr, 13, 166},
    {'j', 0, "kpMUL", '*', 55},     {'k', 0, "kpADD", '+', 78},     {'m', 0, "kpSUB", '-', 74},
    {'o', 0, "kpDIV", '/', 164},
};

// ---- Typing keys with Alt ----------------------------------------------------------

// What Alt makes of the typing keys, row by row of the US layout: codes
// consecutive from the one of the row's first key. Shift changes nothing.
struct AltRow {
    std::uint8_t first_scan;
    std::string_view keys;
    std::string_view shifted;
};

constexpr AltRow alt_rows[] = {
    {120, "1234567890-=", "!@#$%^&*()_+"},
    {16, "qwertyuiop[]", "QWERTYUIOP{}"},
    {30, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {43, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
};

// Control keys that have an Alt form of their own.
struct AltControl {
    int code;
    std::uint8_t scan;
};

constexpr AltControl alt_controls[] = {
    {27, 1},    // Alt+Esc
    {8, 14},    // Alt+Backspace, from a terminal whose Backspace sends BS
    {127, 14},  // Alt+Backspace, from one whose Backspace sends DEL
    {13, 28},   // Alt+Enter
    {9, 165},   // Alt+Tab
};

}  // namespace pc_keys
