// One key's bytes by ECMA-48's grammar, and escape sequences to PC key words
// by the table of what terminals send, whatever TERM says.
#include <gtest/gtest.h>

#include <curses.h>

#include <optional>
#include <ostream>
#include <string_view>

#include "platform/terminal/escape_sequences.h"
#include "tests/terminal/pc_key_helpers.h"

namespace {

// ---- How many bytes make the key at the head of the input ----

struct ExtentCase {
    const char* label;
    // The view ends at the first NUL of the literal, so a case cannot hold a zero byte. A \x
    // escape also takes in the hex digits after it: a digit or a letter from a to f straight after
    // \x1b would become part of that escape.
    std::string_view bytes;
    bool known;
    // Compared only when known is true; the waiting cases hold 0 as a filler.
    std::size_t length;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ExtentCase. Without it a failing case would be printed as raw bytes instead of its label.
void PrintTo(const ExtentCase& c, std::ostream* out)
{
    *out << c.label;
}

class KeyExtentOf : public testing::TestWithParam<ExtentCase> { };

TEST_P(KeyExtentOf, EndsWhereTheKeyEnds)
{
    const ExtentCase& c = GetParam();
    KeyExtent extent = key_extent(c.bytes);
    EXPECT_EQ(extent.known, c.known);
    if (c.known) {
        EXPECT_EQ(extent.length, c.length);
    }
}

// \x1b[1;5Ax gives 6: Esc, [, 1, ;, 5 and the final A, with x left for the next key. A byte that
// cannot belong to the sequence cuts it off uncounted, so \x1b[1\x1b[A gives 3 and leaves a whole
// Up sequence. Of three Escs the first has length 1, which leaves two for Alt+Esc.
const ExtentCase extents[] = {
    {"a letter", "ab", true, 1},
    {"a UTF-8 letter", "\xc3\xa1x", true, 2},
    {"a UTF-8 lead alone waits for the rest", "\xc3", false, 0},
    {"a broken UTF-8 letter ends before the byte", "\xc3x", true, 1},
    {"Esc alone waits", "\x1b", false, 0},
    {"Alt with a letter", "\x1bnx", true, 2},
    {"Alt with a UTF-8 letter", "\x1b\xc3\xa1x", true, 3},
    {"CSI to its final byte", "\x1b[1~abc", true, 4},
    {"CSI with a modifier", "\x1b[1;5Ax", true, 6},
    {"CSI not finished waits", "\x1b[1;5", false, 0},
    {"SS3", "\x1bOPx", true, 3},
    {"SS3 with a modifier", "\x1bO5Px", true, 4},
    {"the Linux console's F1", "\x1b[[Ax", true, 4},
    {"the Linux console's form waits for its letter", "\x1b[[", false, 0},
    {"rxvt's Shift form ends with $", "\x1b[2$x", true, 4},
    {"intermediate bytes before the final one", "\x1b[1 qx", true, 5},
    {"a mouse report whole", "\x1b[<0;12;5Mx", true, 10},
    {"a control character ends a sequence before it", "\x1b[1\x01", true, 3},
    {"an Esc ends a sequence before it", "\x1b[1\x1b[A", true, 3},
    {"Alt+[ before an Esc", "\x1b[\x1b]", true, 2},
    {"Alt with a sequence", "\x1b\x1b[Ax", true, 4},
    {"Alt with a keypad digit, then a letter", "\x1b\x1bOqx", true, 4},
    {"two Escs wait for a third byte", "\x1b\x1b", false, 0},
    {"Esc before Alt with a letter", "\x1b\x1bn", true, 1},
    {"Esc before Alt+Esc", "\x1b\x1b\x1b", true, 1},
};
// Cases are named by this prefix and their index, such as Bytes/KeyExtentOf.EndsWhereTheKeyEnds/3,
// so a row put in the middle renumbers the ones below it.
INSTANTIATE_TEST_SUITE_P(Bytes, KeyExtentOf, testing::ValuesIn(extents));

// ---- What a sequence is on the PC ----

struct SequenceCase {
    const char* label;
    std::string_view bytes;
    std::optional<PcKey> expected;
};

void PrintTo(const SequenceCase& c, std::ostream* out)
{
    *out << c.label;
}

class SequenceByTable : public testing::TestWithParam<SequenceCase> { };

TEST_P(SequenceByTable, GivesThePcKey)
{
    const SequenceCase& c = GetParam();
    // Checked apart from the key, since a sequence without a PC key must still be recognised as
    // one; otherwise \x1b[200~ could come through as typed characters. The default TerminalKey on
    // the next line carries no name, so the bytes alone have to give the answer.
    EXPECT_TRUE(is_escape_sequence(c.bytes));
    EXPECT_EQ(decode_sequence_key(c.bytes, TerminalKey{}), c.expected);
}

const SequenceCase editing_keys[] = {
    {"Home as tmux, screen, PuTTY and the Linux console send it", "\x1b[1~", scan(71)},
    {"End as they send it", "\x1b[4~", scan(79)},
    {"Home of rxvt", "\x1b[7~", scan(71)},
    {"End of rxvt", "\x1b[8~", scan(79)},
    {"Home of xterm", "\x1b[H", scan(71)},
    {"End of xterm", "\x1b[F", scan(79)},
    {"Home in application mode", "\x1bOH", scan(71)},
    {"End in application mode", "\x1bOF", scan(79)},
    {"Ins", "\x1b[2~", scan(82)},
    {"Del", "\x1b[3~", scan(83)},
    {"PgUp", "\x1b[5~", scan(73)},
    {"PgDn", "\x1b[6~", scan(81)},
    {"Up", "\x1b[A", scan(72)},
    {"Down in application mode", "\x1bOB", scan(80)},
    {"Right", "\x1b[C", scan(77)},
    {"Left in application mode", "\x1bOD", scan(75)},
    {"Shift+Tab", "\x1b[Z", scan(15)},
};
INSTANTIATE_TEST_SUITE_P(Editing, SequenceByTable, testing::ValuesIn(editing_keys));

// Scan codes run from 59 for F1 to 68 for F10, then jump to 133 for F11. The numbers in the
// sequences have gaps as well: F5 is 15 but F6 is 17.
const SequenceCase function_keys[] = {
    {"F1 of xterm, tmux and screen", "\x1bOP", scan(59)},
    {"F4 of xterm", "\x1bOS", scan(62)},
    {"F1 of rxvt and PuTTY", "\x1b[11~", scan(59)},
    {"F2 of rxvt", "\x1b[12~", scan(60)},
    {"F3 of rxvt", "\x1b[13~", scan(61)},
    {"F4 of rxvt", "\x1b[14~", scan(62)},
    {"F1 of the Linux console", "\x1b[[A", scan(59)},
    {"F5 of the Linux console", "\x1b[[E", scan(63)},
    {"F5", "\x1b[15~", scan(63)},
    {"F6", "\x1b[17~", scan(64)},
    {"F10", "\x1b[21~", scan(68)},
    {"F11", "\x1b[23~", scan(133)},
    {"F12", "\x1b[24~", scan(134)},
    {"Shift+F3 of rxvt and the Linux console", "\x1b[25~", scan(86)},
    {"Shift+F10 of rxvt and the Linux console", "\x1b[34~", scan(93)},
};
INSTANTIATE_TEST_SUITE_P(Function, SequenceByTable, testing::ValuesIn(function_keys));

// xterm's modifier number is 1 plus Shift 1, Alt 2 and Ctrl 4, so 6 is Ctrl+Shift and gives Ctrl's
// code, 141 for Up. rxvt changes the final byte instead: $ for Shift, ^ for Ctrl, @ for both. Alt
// outranks Ctrl, so an Esc before Ctrl+Up gives 152. Shift+Ins keeps the plain key's code, 82.
const SequenceCase modified_keys[] = {
    {"xterm's Shift+F1", "\x1b[1;2P", scan(84)},
    {"xterm's Shift+F5", "\x1b[15;2~", scan(88)},
    {"xterm's Ctrl+Up", "\x1b[1;5A", scan(141)},
    {"xterm's Alt+Home", "\x1b[1;3H", scan(151)},
    {"xterm's Ctrl+Del", "\x1b[3;5~", scan(147)},
    {"xterm's Alt+F12", "\x1b[24;3~", scan(140)},
    {"xterm's Ctrl+Shift+Up counts as Ctrl", "\x1b[1;6A", scan(141)},
    {"older xterm's Ctrl+F1", "\x1bO5P", scan(94)},
    {"Ctrl+F1 after SS3 with both numbers", "\x1bO1;5P", scan(94)},
    {"Shift+Ins of rxvt", "\x1b[2$", scan(82)},
    {"Ctrl+Del of rxvt", "\x1b[3^", scan(147)},
    {"Ctrl+Home of rxvt", "\x1b[7^", scan(119)},
    {"Ctrl+Shift+End of rxvt counts as Ctrl", "\x1b[8@", scan(117)},
    {"Ctrl+F1 of rxvt", "\x1b[11^", scan(94)},
    {"Shift+F11 of rxvt", "\x1b[23$", scan(135)},
    {"Shift+Up of rxvt", "\x1b[a", scan(72)},
    {"Ctrl+Left of rxvt", "\x1bOd", scan(115)},
    {"Alt with Up: ESC first", "\x1b\x1b[A", scan(152)},
    {"Alt with Home: ESC first", "\x1b\x1b[1~", scan(151)},
    {"Alt with F1: ESC first", "\x1b\x1bOP", scan(104)},
    {"Alt with Ctrl+Up", "\x1b\x1b[1;5A", scan(152)},
};
INSTANTIATE_TEST_SUITE_P(Modified, SequenceByTable, testing::ValuesIn(modified_keys));

// The keypad with NumLock on, in application mode as tmux, PuTTY and xterm
// with NumLock off send it; its middle key as xterm and the Linux console
// send it otherwise.
const SequenceCase keypad_keys[] = {
    {"keypad 1", "\x1bOq", character('1')},
    {"keypad 0", "\x1bOp", character('0')},
    {"keypad Enter", "\x1bOM", character(13)},
    {"keypad times", "\x1bOj", character('*')},
    {"keypad 5 of xterm", "\x1b[E", character('5')},
    {"keypad 5 of xterm in application mode", "\x1bOE", character('5')},
    {"keypad 5 of the Linux console", "\x1b[G", character('5')},
    {"Alt with keypad times", "\x1b\x1bOj", scan(55)},
    {"Alt with keypad Enter", "\x1b\x1bOM", scan(166)},
    {"Alt with a keypad digit composes, no key", "\x1b\x1bOq", std::nullopt},
    {"Ctrl with the keypad, no key", "\x1bO5q", std::nullopt},
};
// For the letters p, q, j and M after SS3 the expected character is the letter's code less 0x40:
// q, 0x71, gives '1', 0x31, and M, 0x4D, gives 13.
INSTANTIATE_TEST_SUITE_P(Keypad, SequenceByTable, testing::ValuesIn(keypad_keys));

// Swallowed whole: never typed as characters.
const SequenceCase unknown_sequences[] = {
    {"the start of a paste", "\x1b[200~", std::nullopt},
    {"a change of focus", "\x1b[I", std::nullopt},
    {"a mouse report", "\x1b[<0;12;5M", std::nullopt},
    {"an old mouse report's start", "\x1b[M", std::nullopt},
    {"a report of the terminal", "\x1b[?1;2c", std::nullopt},
    {"keypad equals", "\x1bOX", std::nullopt},
    {"a key number no key has", "\x1b[99~", std::nullopt},
    {"a modifier beyond Ctrl+Alt+Shift", "\x1b[1;9A", std::nullopt},
    {"three numbers", "\x1b[1;5;7A", std::nullopt},
    {"an unfinished sequence", "\x1b[1;5", std::nullopt},
    {"intermediate bytes", "\x1b[1 q", std::nullopt},
    {"a number before a letter", "\x1b[5A", std::nullopt},
};
// A modifier of 9 would be 1 plus 8, a bit past Shift, Alt and Ctrl. The unfinished \x1b[1;5 makes
// key_extent wait, yet here it already counts as a sequence and yields no key.
INSTANTIATE_TEST_SUITE_P(Unknown, SequenceByTable, testing::ValuesIn(unknown_sequences));

// ---- The terminal description's name first ----

struct NamedCase {
    const char* label;
    std::string_view bytes;
    TerminalKey named;
    std::optional<PcKey> expected;
};

void PrintTo(const NamedCase& c, std::ostream* out)
{
    *out << c.label;
}

class SequenceNamed : public testing::TestWithParam<NamedCase> { };

TEST_P(SequenceNamed, GivesThePcKey)
{
    const NamedCase& c = GetParam();
    EXPECT_EQ(decode_sequence_key(c.bytes, c.named), c.expected);
}

// The name wins where the two disagree: \x1b[1~ is Home, 71, by the table, but KEY_END makes it
// 79. Function keys above F12 go the other way, as terminals number them differently: KEY_F(13) is
// Shift+F3, 86, with \x1b[25~ and Shift+F1, 84, with \x1b[1;2P, so there the bytes decide.
const NamedCase named_sequences[] = {
    {"a name that differs comes first", "\x1b[1~", TerminalKey{true, KEY_END, ""}, scan(79)},
    {"a name with Alt", "\x1b\x1bOP", TerminalKey{true, KEY_F(1), ""}, scan(104)},
    {"an extended name", "\x1bOd", TerminalKey{true, KEY_MAX + 7, "kLFT5"}, scan(115)},
    {"F13 of the Linux console is Shift+F3", "\x1b[25~", TerminalKey{true, KEY_F(13), ""}, scan(86)},
    {"F13 of xterm is Shift+F1", "\x1b[1;2P", TerminalKey{true, KEY_F(13), ""}, scan(84)},
    {"rxvt's F23 is Ctrl+F1", "\x1b[11^", TerminalKey{true, KEY_F(23), ""}, scan(94)},
    {"rxvt's Find key is Home", "\x1b[1~", TerminalKey{true, KEY_FIND, ""}, scan(71)},
    {"the mouse's name is no key", "\x1b[M", TerminalKey{true, KEY_MOUSE, ""}, std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(Terminfo, SequenceNamed, testing::ValuesIn(named_sequences));

// ---- What is no sequence ----

TEST(EscapeSequence, AltWithAnIntroducerAloneIsNone)
{
    // An introducer with nothing after it is Alt+[ or Alt+O, which a person can type. The empty
    // view has to be answered without reading a first byte. PrintToString escapes the Esc byte, so
    // a failure message stays readable.
    for (std::string_view bytes : {"\x1b[", "\x1bO", "\x1b\x1b[", "\x1bn", "a", ""})
        EXPECT_FALSE(is_escape_sequence(bytes)) << testing::PrintToString(bytes);
}

}  // namespace
