// The 80 x 25 colour text screen, kept in memory as the PC keeps it in video
// memory: one code page 852 character and one colour attribute per cell.
#pragma once

#include <cstdint>

constexpr int screen_columns = 80;
constexpr int screen_rows = 25;

// Attribute byte as the PC stores it: background in the high nibble,
// foreground in the low one. The program only ever uses a black background.
struct Cell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = 7;
    bool operator==(const Cell&) const = default;
};

struct TextScreen {
    Cell cells[screen_rows][screen_columns];
    int cursor_column = 0;  // 0-based
    int cursor_row = 0;     // 0-based
    bool cursor_visible = true;
    std::uint8_t attribute = 7;  // colour of the next character written
};

// Fills the screen with blanks in the current attribute, cursor to the top left.
void clear_text_screen(TextScreen& screen);

// Puts one character at the cursor with the current attribute, as the PC's
// teletype output does: BEL is not shown, BS moves left within the row, LF
// moves down, CR returns to column 1; every other byte is shown as its glyph.
// Writing past column 80 wraps to the next row; moving below row 25 scrolls.
void put_screen_character(TextScreen& screen, std::uint8_t character);

// Moves the cursor one row down, scrolling the whole screen up at the bottom.
void advance_screen_row(TextScreen& screen);
