// A small program on the console services, run on a real terminal by the
// end-to-end tests: coloured text, every code page 852 glyph, an idle loop that
// keeps writing the same text, each key read shown as its numbers, and one
// edited input line. F2 reads a line, F9 throws an exception nobody catches
// (a crash), F10 ends with exit code 0.
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>

#include "platform/console/console.h"
#include "platform/kartoteka_wiring/kartoteka_wiring.h"

namespace {

constexpr int row_colours = 3;
constexpr int row_glyphs = 5;
constexpr int row_last_character = 9;
constexpr int row_line_prompt = 11;
constexpr int row_line_read = 12;
constexpr int row_idle = 20;
constexpr int row_ended = 21;
constexpr int row_keys = 23;
// Below the keys, so that it is drawn after them: a terminal may be shown
// one part of a change before the rest, and the rows come top to bottom.
constexpr int row_key_count = 24;
constexpr int row_help = 25;
constexpr std::size_t keys_shown = 8;
constexpr std::uint8_t scan_f2 = 60;
constexpr std::uint8_t scan_f9 = 67;
constexpr std::uint8_t scan_f10 = 68;

// Writes a row from column 1, blanking the rest of it (but never the last
// column, which would scroll the screen at the bottom row).
void write_row(int row, const std::string& text)
{
    move_cursor(1, row);
    write_text(text);
    if (text.size() < 79)
        write_text(std::string(79 - text.size(), ' '));
}

// ---- The fixed part of the screen ----

void draw_colours()
{
    move_cursor(1, row_colours);
    for (int colour = 0; colour < 16; ++colour) {
        set_text_colour(colour);
        write_character(static_cast<std::uint8_t>("0123456789ABCDEF"[colour]));
    }
    set_text_colour(7);
}

// Every byte the screen shows as a glyph: the control bytes other than the four
// that move the cursor or ring, then 127-255 in rows of 64.
void draw_glyphs()
{
    move_cursor(1, row_glyphs);
    for (int byte = 1; byte < 32; ++byte) {
        if (byte != 7 && byte != 8 && byte != 10 && byte != 13)
            write_character(static_cast<std::uint8_t>(byte));
    }
    for (int byte = 127; byte < 256; ++byte) {
        if (byte % 64 == 0)
            move_cursor(1, row_glyphs + 1 + (byte - 128) / 64);
        write_character(static_cast<std::uint8_t>(byte));
    }
}

void draw_screen()
{
    clear_screen();
    set_cursor_shape(0x20, 0);
    set_text_colour(15);
    write_row(1, "Console probe");
    set_text_colour(7);
    draw_colours();
    draw_glyphs();
    write_row(row_keys, "Keys:");
    write_row(row_key_count, "Keys read: 0");
    write_row(row_help, "F2 reads a line, F10 ends");
}

// ---- Keys ----

std::deque<std::string> recent_keys;
int key_count = 0;

void show_key(const std::string& token)
{
    recent_keys.push_back(token);
    if (recent_keys.size() > keys_shown)
        recent_keys.pop_front();
    std::string text = "Keys:";
    for (const std::string& shown : recent_keys)
        text += " " + shown;
    write_row(row_keys, text);
    write_row(row_key_count, "Keys read: " + std::to_string(++key_count));
}

void wait_for_key_while_idle()
{
    while (!key_available()) {
        move_cursor(1, row_idle);
        write_text("Waiting for a key");
    }
}

void read_and_show_line()
{
    write_row(row_line_prompt, "");
    move_cursor(1, row_line_prompt);
    write_text("Line: ");
    set_cursor_shape(0x0D, 0x0E);
    std::string line = read_line();
    set_cursor_shape(0x20, 0);
    write_row(row_line_read, "Got: [" + line + "]");
}

}  // namespace

int main()
{
    if (!start_kartoteka_wiring())
        return 1;
    draw_screen();
    for (;;) {
        wait_for_key_while_idle();
        std::uint8_t character = read_key();
        if (character != 0) {
            show_key(std::to_string(character));
            if (character >= 32) {
                write_row(row_last_character, "Last character: ");
                move_cursor(17, row_last_character);
                write_character(character);
            }
            continue;
        }
        std::uint8_t scan = read_key();
        show_key("0/" + std::to_string(scan));
        if (scan == scan_f2)
            read_and_show_line();
        if (scan == scan_f9)
            throw std::runtime_error("the probe crashes as asked");
        if (scan == scan_f10)
            break;
    }
    write_row(row_ended, "Probe ended.");
    end_line();
    stop_kartoteka_wiring();
    return 0;
}
