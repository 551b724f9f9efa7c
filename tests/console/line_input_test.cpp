// The keyboard line input: its editing keys, its length limit, its echo.
#include <gtest/gtest.h>

#include "platform/console/console.h"
#include "tests/support/scripted_machine.h"

namespace {

// Runs the console against a scripted machine in place of a real terminal: a test queues key
// bytes, calls read_line or a writing function, and then inspects both the result and the
// simulated screen. The console keeps the device and the previous line outside the fixture, so
// SetUp sets both afresh for each test. Positions passed to move_cursor, screen_row and colour_at
// start at 1, while the fields of console_screen() start at 0.
class LineInputTest : public ::testing::Test {
protected:
    ScriptedMachine machine;

    void SetUp() override
    {
        use_terminal_device(&machine);
        forget_previous_line();
    }
    // Detaches the machine before the fixture destroys it, so the console does not keep a dangling
    // pointer.
    void TearDown() override { use_terminal_device(nullptr); }

    // Keys: a string of bytes; "\x01" is Ctrl-A and so on.
    std::string read_typed(std::string_view keys)
    {
        // The keys must include Enter, since that is what ends read_line.
        machine.type(keys);
        return read_line();
    }
};

struct Editing {
    const char* name;
    std::string previous;  // the line read before ("" for none)
    std::string keys;      // ends with Enter
    std::string line;
};

void PrintTo(const Editing& c, std::ostream* out)
{
    *out << c.name;
}

// The parameter comes in through WithParamInterface because LineInputTest already derives from
// ::testing::Test, and TestWithParam would bring in a second copy of that base.
class LineEditing : public LineInputTest, public ::testing::WithParamInterface<Editing> { };

TEST_P(LineEditing, GivesTheEditedLine)
{
    const Editing& c = GetParam();
    if (!c.previous.empty()) {
        // Primes the previous line by really reading it, which also uses up the first screen row.
        ASSERT_EQ(read_typed(c.previous + "\r"), c.previous);
    }
    EXPECT_EQ(read_typed(c.keys), c.line);
    // The echo shows what the line holds, from the row where it was typed
    // on, wrapping at column 80; Enter went to the row after it.
    const int row = c.previous.empty() ? 1 : 2;
    // A line of 5 characters takes 5 / 80 + 1 = 1 row, and one of 126 takes 2.
    const int rows_used = static_cast<int>(c.line.size()) / 80 + 1;
    std::string echo;
    for (int r = row; r < row + rows_used; ++r)
        echo += screen_row(r);
    EXPECT_EQ(echo, c.line);
    // The cursor row counts from 0 and row from 1: a short line typed in row 1 leaves the cursor
    // at 1, the second row.
    EXPECT_EQ(console_screen().cursor_row, row - 1 + rows_used);
    EXPECT_EQ(console_screen().cursor_column, 0);
}

// Ctrl-D copies the character at the current position of the previous line: after "XY" that is the
// third letter of "Hlavna", giving "XYa". Ctrl-F copies all the rest, and both do nothing beyond
// its end. Characters past 126 are dropped, not kept in reserve, so one backspace then leaves 125.
// Some literals are split because a hexadecimal escape would otherwise swallow a following letter
// such as 'd' as another digit.
INSTANTIATE_TEST_SUITE_P(Keys, LineEditing,
                         ::testing::Values(Editing{"Plain", "", "Novak\r", "Novak"},
                                           Editing{"EnterAlone", "", "\r", ""},
                                           Editing{"BackspaceDeletesOne", "", "Novakk\b\r", "Novak"},
                                           Editing{"CtrlSDeletesOne", "", "Novakk\x13\r", "Novak"},
                                           Editing{"BackspaceOnEmptyLine", "",
                                                   "\b\b\x13"
                                                   "a\r",
                                                   "a"},
                                           Editing{"EscDeletesAll", "",
                                                   "abc\x1b"
                                                   "d\r",
                                                   "d"},
                                           Editing{"CtrlADeletesAll", "",
                                                   "abc\x01"
                                                   "d\r",
                                                   "d"},
                                           Editing{"CtrlDRetypesOne", "Hlavna", "\x04\x04\r", "Hl"},
                                           Editing{"CtrlDTakesTheCharacterAtTheSamePlace", "Hlavna", "XY\x04\r", "XYa"},
                                           Editing{"CtrlFRetypesTheRest", "Hlavna", "Hr\x06\r", "Hravna"},
                                           Editing{"CtrlDPastThePreviousLine", "ab", "abc\x04\x06\r", "abc"},
                                           Editing{"OtherControlKeysAreIgnored", "",
                                                   "a\x02\x05\t\x0b\x10\x11\x1a"
                                                   "b\x7f\r",
                                                   "ab"},
                                           Editing{"CodePage852Letters", "", "\xA0\x9F\r", "\xA0\x9F"},
                                           Editing{"At126CharactersTheRestIsIgnored", "", std::string(130, 'x') + "\r",
                                                   std::string(126, 'x')},
                                           Editing{"DeletingAfterTheLimit", "", std::string(130, 'x') + "\by\r",
                                                   std::string(125, 'x') + "y"}),
                         [](const auto& test) { return std::string(test.param.name); });

// An extended key arrives as two bytes, and both must be discarded; dropping only the zero would
// give "aH;b".
TEST_F(LineInputTest, ExtendedKeysAreIgnoredWholly)
{
    machine.type("a");
    machine.press_extended(72);  // Up: 0 then 72, which is also the code of "H"
    machine.press_extended(59);  // F1: 0 then 59, the code of ";"
    machine.type("b\r");
    EXPECT_EQ(read_line(), "ab");
}

TEST_F(LineInputTest, EchoWrapsAtTheRightEdgeAndBackspaceComesBack)
{
    // Columns 75 to 80 take "abcdef", so "gh" wraps to row 2. The four backspaces erase those two
    // and then, back in row 1, "f" and "e".
    move_cursor(75, 1);
    machine.type("abcdefgh\b\b\b\b\r");
    EXPECT_EQ(read_line(), "abcd");
    EXPECT_EQ(screen_row(1), std::string(74, ' ') + "abcd");
    EXPECT_EQ(screen_row(2), "");
}

TEST_F(LineInputTest, PreviousLineIsTheLastLineRead)
{
    EXPECT_EQ(read_typed("first\r"), "first");
    EXPECT_EQ(read_typed("second\r"), "second");
    // With nothing typed yet, Ctrl-F brings back the whole previous line.
    EXPECT_EQ(read_typed("\x06\r"), "second");
    EXPECT_EQ(read_typed("\r"), "");
    EXPECT_EQ(read_typed("\x06\r"), "");  // the empty line read just before
}

// ---- The text screen ----------------------------------------------------------------

TEST_F(LineInputTest, WritingWrapsAtColumn80AndScrollsAtRow25)
{
    for (int row = 1; row <= 25; ++row)
        write_line("row " + std::to_string(row));
    // The 25th line end scrolled the screen by one row.
    EXPECT_EQ(screen_row(1), "row 2");
    EXPECT_EQ(screen_row(24), "row 25");
    EXPECT_EQ(screen_row(25), "");
    // The cursor stays in the last row, 24 counted from 0, after the scroll.
    EXPECT_EQ(console_screen().cursor_row, 24);

    clear_screen();
    // Starts at the top left because clear_screen also moves the cursor there.
    write_text(std::string(80, 'a') + "b");
    EXPECT_EQ(screen_row(1), std::string(80, 'a'));
    EXPECT_EQ(screen_row(2), "b");
}

TEST_F(LineInputTest, ColoursCursorAndClear)
{
    set_text_colour(14);
    write_text("Y");
    // 28 has the low four bits 12, which is the colour the checks expect.
    set_text_colour(12 + 16);  // only the foreground counts
    write_text("R");
    EXPECT_EQ(colour_at(1, 1), 14);
    EXPECT_EQ(colour_at(2, 1), 12);
    // Cells are indexed by row, then column, the reverse of colour_at, so this is the "R" again. A
    // value of 12 leaves the background bits at 0.
    EXPECT_EQ(console_screen().cells[0][1].attribute, 12);  // background stays black

    move_cursor(81, 1);  // off the screen: ignored
    move_cursor(0, 5);
    move_cursor(10, 26);
    // Still just after "Y" and "R": a move with either coordinate off the screen changes neither.
    EXPECT_EQ(console_screen().cursor_column, 2);
    move_cursor(80, 25);
    write_text("Z");  // the last cell: writing it scrolls
    EXPECT_EQ(screen_row(24), std::string(79, ' ') + "Z");
    clear_screen();
    EXPECT_EQ(screen_text(), "");
    EXPECT_EQ(colour_at(1, 1), 12);  // blank in the current colours
    EXPECT_EQ(console_screen().cursor_row, 0);
    // The lowest 16-bit value, whose positive counterpart does not fit in 16 bits.
    write_number(-32768);
    EXPECT_EQ(screen_row(1), "-32768");
}

TEST_F(LineInputTest, KeyAvailableNeverTakesTheKey)
{
    machine.type("q");
    EXPECT_TRUE(key_available());
    EXPECT_TRUE(key_available());
    EXPECT_EQ(read_key(), 'q');
    machine.press_extended(65);
    EXPECT_TRUE(key_available());
    // The first read of an extended key gives only the 0; the caller must read again to get the
    // code.
    EXPECT_EQ(read_key(), 0);
    EXPECT_TRUE(key_available());  // the scan code still waits
    EXPECT_EQ(read_key(), 65);
}

}  // namespace
