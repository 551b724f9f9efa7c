// Key decoding: ncurses codes and key names in, PC key words out.
#include <gtest/gtest.h>

#include <curses.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/terminal/key_decoder.h"
#include "tests/terminal/pc_key_helpers.h"

namespace {

// ---- Building terminal keys and PC keys ----

TerminalKey typed(int character)
{
    return TerminalKey{false, character, ""};
}

TerminalKey function_key(int code)
{
    return TerminalKey{true, code, ""};
}

// An extended key: ncurses gives it a code above KEY_MAX at run time.
TerminalKey extended(const char* name)
{
    return TerminalKey{true, KEY_MAX + 7, name};
}

// ---- One key at a time ----

struct KeyCase {
    const char* label;
    TerminalKey key;
    bool with_alt;
    std::optional<PcKey> expected;
};

void PrintTo(const KeyCase& c, std::ostream* out)
{
    *out << c.label;
}

class DecodeKey : public testing::TestWithParam<KeyCase> { };

TEST_P(DecodeKey, GivesThePcKey)
{
    const KeyCase& c = GetParam();
    EXPECT_EQ(decode_key(c.key, c.with_alt), c.expected);
}

const KeyCase ordinary_keys[] = {
    {"letter", typed('a'), false, character('a')},
    {"capital", typed('Z'), false, character('Z')},
    {"a-acute", typed(L'á'), false, character(0xA0)},
    {"r-caron", typed(L'ř'), false, character(0xFD)},
    {"box corner", typed(L'╔'), false, character(0xC9)},
    {"euro has no byte", typed(L'€'), false, std::nullopt},
    {"C1 control has no byte", typed(0x85), false, std::nullopt},
    {"Ctrl-@ (and Ctrl-Space) as NUL", typed(0), false, scan(3)},
    {"Enter as CR", typed('\r'), false, character(13)},
    {"Ctrl-J is LF, no Enter", typed('\n'), false, character(10)},
    {"keypad Enter as KEY_ENTER", function_key(KEY_ENTER), false, character(13)},
    {"Backspace as DEL", typed(127), false, character(8)},
    {"Backspace as BS", typed(8), false, character(8)},
    {"KEY_BACKSPACE", function_key(KEY_BACKSPACE), false, character(8)},
    {"Tab", typed('\t'), false, character(9)},
    {"Esc", typed(27), false, character(27)},
    {"Ctrl-A", typed(1), false, character(1)},
    {"Ctrl-C", typed(3), false, character(3)},
    {"Ctrl-Q", typed(17), false, character(17)},
    {"Ctrl-S", typed(19), false, character(19)},
    {"Ctrl-Z", typed(26), false, character(26)},
    {"Ctrl-Z named Suspend (Linux console)", function_key(KEY_SUSPEND), false, character(26)},
    {"Ctrl-\\", typed(28), false, character(28)},
    {"Ctrl-6", typed(30), false, character(30)},
};
INSTANTIATE_TEST_SUITE_P(Ordinary, DecodeKey, testing::ValuesIn(ordinary_keys));

const KeyCase extended_keys[] = {
    {"F1", function_key(KEY_F(1)), false, scan(59)},
    {"F10", function_key(KEY_F(10)), false, scan(68)},
    {"F11", function_key(KEY_F(11)), false, scan(133)},
    {"F12", function_key(KEY_F(12)), false, scan(134)},
    {"Home", function_key(KEY_HOME), false, scan(71)},
    {"Up", function_key(KEY_UP), false, scan(72)},
    {"PgUp", function_key(KEY_PPAGE), false, scan(73)},
    {"Left", function_key(KEY_LEFT), false, scan(75)},
    {"Right", function_key(KEY_RIGHT), false, scan(77)},
    {"End", function_key(KEY_END), false, scan(79)},
    {"Down", function_key(KEY_DOWN), false, scan(80)},
    {"PgDn", function_key(KEY_NPAGE), false, scan(81)},
    {"Ins", function_key(KEY_IC), false, scan(82)},
    {"Del", function_key(KEY_DC), false, scan(83)},
    {"Shift+Tab", function_key(KEY_BTAB), false, scan(15)},
    {"mouse is no key", function_key(KEY_MOUSE), false, std::nullopt},
    {"unknown extended key", extended("kFOO5"), false, std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(Extended, DecodeKey, testing::ValuesIn(extended_keys));

// Shift+F1 arrives as F13, Ctrl+F1 as F25, Ctrl+Shift+F1 as F37, Alt+F1 as F49.
const KeyCase modified_function_keys[] = {
    {"Shift+F1", function_key(KEY_F(13)), false, scan(84)},
    {"Shift+F10", function_key(KEY_F(22)), false, scan(93)},
    {"Shift+F11", function_key(KEY_F(23)), false, scan(135)},
    {"Shift+F12", function_key(KEY_F(24)), false, scan(136)},
    {"Ctrl+F1", function_key(KEY_F(25)), false, scan(94)},
    {"Ctrl+F10", function_key(KEY_F(34)), false, scan(103)},
    {"Ctrl+F11", function_key(KEY_F(35)), false, scan(137)},
    {"Ctrl+F12", function_key(KEY_F(36)), false, scan(138)},
    {"Ctrl+Shift+F1 counts as Ctrl", function_key(KEY_F(37)), false, scan(94)},
    {"Alt+F1", function_key(KEY_F(49)), false, scan(104)},
    {"Alt+F10", function_key(KEY_F(58)), false, scan(113)},
    {"Alt+F11", function_key(KEY_F(59)), false, scan(139)},
    {"Alt+F12", function_key(KEY_F(60)), false, scan(140)},
    {"Alt+Shift+F3 counts as Alt", function_key(KEY_F(63)), false, scan(106)},
    {"F1 after ESC", function_key(KEY_F(1)), true, scan(104)},
    {"Shift+F1 after ESC", function_key(KEY_F(13)), true, scan(104)},
};
INSTANTIATE_TEST_SUITE_P(ModifiedFunction, DecodeKey, testing::ValuesIn(modified_function_keys));

// Modified cursor keys arrive as extended names: digit 2 Shift, 3 Alt, 5 Ctrl.
const KeyCase modified_cursor_keys[] = {
    {"Ctrl+Left", extended("kLFT5"), false, scan(115)},
    {"Ctrl+Right", extended("kRIT5"), false, scan(116)},
    {"Ctrl+End", extended("kEND5"), false, scan(117)},
    {"Ctrl+PgDn", extended("kNXT5"), false, scan(118)},
    {"Ctrl+Home", extended("kHOM5"), false, scan(119)},
    {"Ctrl+PgUp", extended("kPRV5"), false, scan(132)},
    {"Ctrl+Up", extended("kUP5"), false, scan(141)},
    {"Ctrl+Down", extended("kDN5"), false, scan(145)},
    {"Ctrl+Ins", extended("kIC5"), false, scan(146)},
    {"Ctrl+Del", extended("kDC5"), false, scan(147)},
    {"Alt+Home", extended("kHOM3"), false, scan(151)},
    {"Alt+Up", extended("kUP3"), false, scan(152)},
    {"Alt+PgUp", extended("kPRV3"), false, scan(153)},
    {"Alt+Left", extended("kLFT3"), false, scan(155)},
    {"Alt+Right", extended("kRIT3"), false, scan(157)},
    {"Alt+End", extended("kEND3"), false, scan(159)},
    {"Alt+Down", extended("kDN3"), false, scan(160)},
    {"Alt+PgDn", extended("kNXT3"), false, scan(161)},
    {"Alt+Ins", extended("kIC3"), false, scan(162)},
    {"Alt+Del", extended("kDC3"), false, scan(163)},
    {"Ctrl+Alt+Up counts as Alt", extended("kUP7"), false, scan(152)},
    {"Ctrl+Shift+Up counts as Ctrl", extended("kUP6"), false, scan(141)},
    {"Ctrl+Alt+Shift+Up counts as Alt", extended("kUP8"), false, scan(152)},
    {"Shift+Up without digit", extended("kUP"), false, scan(72)},
    {"Shift+Down", extended("kDN2"), false, scan(80)},
    {"digit 9 is no modifier", extended("kUP9"), false, std::nullopt},
    {"Shift+Left code", function_key(KEY_SLEFT), false, scan(75)},
    {"Shift+Up code", function_key(KEY_SR), false, scan(72)},
    {"Shift+Del code", function_key(KEY_SDC), false, scan(83)},
    {"Up after ESC", function_key(KEY_UP), true, scan(152)},
    {"Shift+Del after ESC", function_key(KEY_SDC), true, scan(163)},
    {"Shift+Tab has no Alt form", function_key(KEY_BTAB), true, std::nullopt},
    {"Backspace after ESC", function_key(KEY_BACKSPACE), true, scan(14)},
};
INSTANTIATE_TEST_SUITE_P(ModifiedCursor, DecodeKey, testing::ValuesIn(modified_cursor_keys));

const KeyCase alt_keys[] = {
    {"Alt+Q", typed('q'), true, scan(16)},
    {"Alt+P", typed('p'), true, scan(25)},
    {"Alt+A", typed('a'), true, scan(30)},
    {"Alt+L", typed('l'), true, scan(38)},
    {"Alt+Z", typed('z'), true, scan(44)},
    {"Alt+N", typed('n'), true, scan(49)},
    {"Alt+M", typed('m'), true, scan(50)},
    {"Alt+Shift+N", typed('N'), true, scan(49)},
    {"Alt+E", typed('E'), true, scan(18)},
    {"Alt+1", typed('1'), true, scan(120)},
    {"Alt+9", typed('9'), true, scan(128)},
    {"Alt+0", typed('0'), true, scan(129)},
    {"Alt+minus", typed('-'), true, scan(130)},
    {"Alt+equals", typed('='), true, scan(131)},
    {"Alt+comma", typed(','), true, scan(51)},
    {"Alt+period", typed('.'), true, scan(52)},
    {"Alt+slash", typed('/'), true, scan(53)},
    {"Alt+less is Alt+comma", typed('<'), true, scan(51)},
    {"Alt+question is Alt+slash", typed('?'), true, scan(53)},
    {"Alt+[", typed('['), true, scan(26)},
    {"Alt+]", typed(']'), true, scan(27)},
    {"Alt+;", typed(';'), true, scan(39)},
    {"Alt+'", typed('\''), true, scan(40)},
    {"Alt+`", typed('`'), true, scan(41)},
    {"Alt+backslash", typed('\\'), true, scan(43)},
    {"Alt+! is Alt+1", typed('!'), true, scan(120)},
    {"Alt+_ is Alt+minus", typed('_'), true, scan(130)},
    {"Alt+Esc", typed(27), true, scan(1)},
    {"Alt+Enter", typed('\r'), true, scan(28)},
    {"Alt+Tab", typed('\t'), true, scan(165)},
    {"Alt+Backspace as DEL", typed(127), true, scan(14)},
    {"Alt+Backspace as BS", typed(8), true, scan(14)},
    {"Alt+Space is a space", typed(' '), true, character(32)},
    {"Alt+Ctrl-A is none", typed(1), true, std::nullopt},
    {"Alt+a-acute is none", typed(L'á'), true, std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(Alt, DecodeKey, testing::ValuesIn(alt_keys));

// The keypad with NumLock on, as the terminal description names its keys.
const KeyCase keypad_keys[] = {
    {"keypad 1 (kc1)", function_key(KEY_C1), false, character('1')},
    {"keypad 3 (kc3)", function_key(KEY_C3), false, character('3')},
    {"keypad 5 (kb2)", function_key(KEY_B2), false, character('5')},
    {"keypad 7 (ka1)", function_key(KEY_A1), false, character('7')},
    {"keypad 9 (ka3)", function_key(KEY_A3), false, character('9')},
    {"keypad 0", extended("kpZRO"), false, character('0')},
    {"keypad 2", extended("kc2"), false, character('2')},
    {"keypad 4", extended("kb1"), false, character('4')},
    {"keypad 6", extended("kb3"), false, character('6')},
    {"keypad 8", extended("ka2"), false, character('8')},
    {"keypad point", extended("kpDOT"), false, character('.')},
    {"keypad plus", extended("kpADD"), false, character('+')},
    {"keypad minus", extended("kpSUB"), false, character('-')},
    {"keypad times", extended("kpMUL"), false, character('*')},
    {"keypad divide", extended("kpDIV"), false, character('/')},
    {"Alt+keypad Enter", function_key(KEY_ENTER), true, scan(166)},
    {"Alt+keypad plus", extended("kpADD"), true, scan(78)},
    {"Alt+keypad minus", extended("kpSUB"), true, scan(74)},
    {"Alt+keypad times", extended("kpMUL"), true, scan(55)},
    {"Alt+keypad divide", extended("kpDIV"), true, scan(164)},
    {"Alt+keypad digit composes, no key", function_key(KEY_C1), true, std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(Keypad, DecodeKey, testing::ValuesIn(keypad_keys));

// ---- Keys read back to back: Alt or Esc ----

struct BatchCase {
    const char* label;
    std::vector<TerminalKey> batch;
    std::vector<PcKey> expected;
};

void PrintTo(const BatchCase& c, std::ostream* out)
{
    *out << c.label;
}

class DecodeKeys : public testing::TestWithParam<BatchCase> { };

TEST_P(DecodeKeys, GivesThePcKeysInOrder)
{
    KeyQueue keys;
    decode_keys(GetParam().batch, keys);
    EXPECT_EQ(std::vector<PcKey>(keys.begin(), keys.end()), GetParam().expected);
}

const BatchCase batches[] = {
    {"ESC and a letter at once is Alt", {typed(27), typed('n')}, {scan(49)}},
    {"ESC alone is Esc", {typed(27)}, {character(27)}},
    {"ESC at the end of a batch is Esc", {typed('a'), typed(27)}, {character('a'), character(27)}},
    {"two ESCs at once are Alt+Esc", {typed(27), typed(27)}, {scan(1)}},
    {"three ESCs are Esc and Alt+Esc", {typed(27), typed(27), typed(27)}, {character(27), scan(1)}},
    {"ESC before Alt+N", {typed(27), typed(27), typed('n')}, {character(27), scan(49)}},
    {"ESC before Ctrl-C keeps both", {typed(27), typed(3)}, {character(27), character(3)}},
    {"ESC and Backspace is Alt+Backspace", {typed(27), typed(127)}, {scan(14)}},
    {"ESC and Enter is Alt+Enter", {typed(27), typed('\r')}, {scan(28)}},
    {"ESC and Ctrl-J keeps both", {typed(27), typed('\n')}, {character(27), character(10)}},
    {"ESC O and another letter is Alt+O, then the letter",
     {typed(27), typed('O'), typed('a')},
     {scan(24), character('a')}},
    {"ESC O at the end is Alt+O", {typed(27), typed('O')}, {scan(24)}},
    {"ESC and a function key is Alt", {typed(27), function_key(KEY_F(1))}, {scan(104)}},
    {"ESC and a key without Alt form: neither", {typed(27), typed(L'é')}, {}},
    {"Alt+N then a letter", {typed(27), typed('N'), typed('x')}, {scan(49), character('x')}},
    {"unknown keys drop out between others",
     {typed('x'), function_key(KEY_MOUSE), typed('y')},
     {character('x'), character('y')}},
};
INSTANTIATE_TEST_SUITE_P(Batches, DecodeKeys, testing::ValuesIn(batches));

}  // namespace
