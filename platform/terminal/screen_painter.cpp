// ---- The PC text screen drawn through ncursesw -----------------------------------
#include "platform/terminal/screen_painter.h"

#include <curses.h>
#include <wchar.h>

#include <algorithm>

#include "platform/codepage/cp852.h"

namespace {

// The PC's eight base colours in ncurses' (ANSI) numbering.
constexpr short ansi_from_pc[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
constexpr int bright = 8;

// ---- Set-up ----

void start_colours(ScreenPainter& painter)
{
    painter.colour_pairs = has_colors() && start_color() == OK && COLOR_PAIRS > 16;
    painter.bold_for_bright = !painter.colour_pairs || COLORS < 16;
    if (!painter.colour_pairs)
        return;
    // With the terminal's own colours in play, ncurses leaves the bottom row
    // alone at the end instead of blanking it in them.
    use_default_colors();
    for (int colour = 0; colour < 16; ++colour) {
        short foreground = ansi_from_pc[colour % bright];
        if (colour >= bright && !painter.bold_for_bright)
            foreground = static_cast<short>(foreground + bright);
        init_pair(static_cast<short>(colour + 1), foreground, COLOR_BLACK);
    }
}

// A glyph the locale cannot show in one column is drawn as a question mark,
// so that it never shifts the rest of its row.
void start_glyphs(ScreenPainter& painter)
{
    for (int byte = 0; byte < 256; ++byte) {
        wchar_t glyph = glyph_from_cp852(static_cast<std::uint8_t>(byte));
        painter.glyphs[byte] = wcwidth(glyph) == 1 ? glyph : L'?';
    }
}

// ---- Drawing ----

void draw_cell(const ScreenPainter& painter, int row, int column, Cell cell)
{
    if (row >= LINES || column >= COLS)
        return;
    int colour = cell.attribute & 0x0F;
    attr_t attributes = (colour >= bright && painter.bold_for_bright) ? A_BOLD : A_NORMAL;
    short pair = painter.colour_pairs ? static_cast<short>(colour + 1) : short{0};
    wchar_t text[2] = {painter.glyphs[cell.character], L'\0'};
    cchar_t shown;
    setcchar(&shown, text, attributes, pair, nullptr);
    // The terminal's last cell reports an error because the cursor cannot
    // move on from it; the character is drawn all the same.
    mvwadd_wch(stdscr, row, column, &shown);
}

// A hidden cursor is left wherever the drawing ends, which saves moving it
// after every change (the main screen's clock).
void place_cursor(ScreenPainter& painter)
{
    const TextScreen& screen = painter.shown;
    int visibility = screen.cursor_visible ? 1 : 0;
    if (visibility != painter.cursor_visibility) {
        leaveok(stdscr, visibility == 0);
        curs_set(visibility);
        painter.cursor_visibility = visibility;
    }
    if (visibility != 0)
        wmove(stdscr, std::min(screen.cursor_row, LINES - 1), std::min(screen.cursor_column, COLS - 1));
}

}  // namespace

// ---- Painting ----

void start_painter(ScreenPainter& painter)
{
    start_colours(painter);
    start_glyphs(painter);
}

void paint_screen(ScreenPainter& painter, const TextScreen& screen)
{
    for (int row = 0; row < screen_rows; ++row) {
        for (int column = 0; column < screen_columns; ++column) {
            const Cell& cell = screen.cells[row][column];
            if (!painter.drawn || cell != painter.shown.cells[row][column])
                draw_cell(painter, row, column, cell);
        }
    }
    painter.shown = screen;
    painter.drawn = true;
    place_cursor(painter);
    wrefresh(stdscr);
}

void repaint_screen(ScreenPainter& painter)
{
    if (!painter.drawn)
        return;
    for (int row = 0; row < screen_rows; ++row) {
        for (int column = 0; column < screen_columns; ++column)
            draw_cell(painter, row, column, painter.shown.cells[row][column]);
    }
    place_cursor(painter);
    clearok(curscr, TRUE);
    wrefresh(stdscr);
}
