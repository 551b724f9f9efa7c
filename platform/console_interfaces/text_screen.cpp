// ---- The in-memory text screen ------------------------------------------------
#include "platform/console_interfaces/text_screen.h"

#include <algorithm>
#include <iterator>

void clear_text_screen(TextScreen& screen)
{
    for (auto& row : screen.cells)
        std::fill(std::begin(row), std::end(row), Cell{' ', screen.attribute});
    screen.cursor_column = 0;
    screen.cursor_row = 0;
}

void advance_screen_row(TextScreen& screen)
{
    if (screen.cursor_row < screen_rows - 1) {
        ++screen.cursor_row;
        return;
    }
    std::copy(&screen.cells[1][0], &screen.cells[screen_rows - 1][0] + screen_columns, &screen.cells[0][0]);
    auto& last = screen.cells[screen_rows - 1];
    std::fill(std::begin(last), std::end(last), Cell{' ', screen.attribute});
}

void put_screen_character(TextScreen& screen, std::uint8_t character)
{
    switch (character) {
    case 7:  // bell: not shown
        return;
    case 8:
        if (screen.cursor_column > 0)
            --screen.cursor_column;
        return;
    case 10:
        advance_screen_row(screen);
        return;
    case 13:
        screen.cursor_column = 0;
        return;
    default:
        break;
    }
    screen.cells[screen.cursor_row][screen.cursor_column] = Cell{character, screen.attribute};
    if (++screen.cursor_column == screen_columns) {
        screen.cursor_column = 0;
        advance_screen_row(screen);
    }
}
