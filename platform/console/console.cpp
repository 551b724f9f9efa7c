// ---- Text console: video memory, keyboard buffer, Ctrl-Break ---------------------
#include "platform/console/console.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console/pc.h"
#include "platform/console_interfaces/terminal_device.h"

namespace {

// A key test with no key waiting waits for the terminal until the time of
// day shows its next second, and this much longer, so that a clock loop
// wakes once per second, just after the second has changed.
constexpr int key_test_past_second_ms = 1;
// How long one wait of a blocking key read lasts before it looks at
// Ctrl-Break again.
constexpr int key_read_wait_ms = 50;

TerminalDevice* terminal = nullptr;
TextScreen screen;
bool screen_changed = true;  // written to since it was last shown
TextScreen shown;            // as the terminal shows it
KeyQueue keys;
int pending_scan = -1;  // scan code still to deliver after an extended key's 0
BreakHook break_hook = nullptr;

bool looks_the_same(const TextScreen& a, const TextScreen& b)
{
    return std::memcmp(a.cells, b.cells, sizeof a.cells) == 0 && a.cursor_column == b.cursor_column &&
           a.cursor_row == b.cursor_row && a.cursor_visible == b.cursor_visible;
}

// Hands the screen to the terminal if it looks different from what the
// terminal shows: loops that rewrite the same text cost nothing.
void show_screen()
{
    if (terminal == nullptr || !screen_changed)
        return;
    screen_changed = false;
    if (looks_the_same(screen, shown))
        return;
    terminal->show(screen);
    shown = screen;
}

bool key_waiting_in_buffer()
{
    return pending_scan >= 0 || !keys.empty();
}

void collect_keys(int wait_ms)
{
    if (terminal != nullptr)
        terminal->collect_keys(wait_ms, keys);
}

// The wait for a key, cut short when the speaker wants to release its
// audio device sooner.
int key_wait_ms(int wait_ms)
{
    int settle_ms = settle_pc();
    return settle_ms >= 0 && settle_ms < wait_ms ? settle_ms : wait_ms;
}

// While a delay runs: keys typed meanwhile stay in the terminal, and a
// Ctrl-C is marked at once, to take effect at the next screen write or key
// read.
bool watch_terminal(int wait_ms)
{
    if (terminal == nullptr)
        return false;
    terminal->watch_input(wait_ms);
    return true;
}

}  // namespace

// ---- Set-up ---------------------------------------------------------------------

void use_terminal_device(TerminalDevice* device)
{
    terminal = device;
    screen = TextScreen{};
    screen_changed = true;
    shown = TextScreen{};
    shown.cursor_visible = !screen.cursor_visible;  // so that the first show happens
    keys.clear();
    pending_scan = -1;
    forget_break_request();
    break_hook = nullptr;
    set_pc_wait_hooks(show_console, watch_terminal);
}

void stop_console()
{
    TerminalDevice* device = terminal;
    if (device == nullptr)
        return;
    show_screen();
    terminal = nullptr;
    device->close();
}

const TextScreen& console_screen()
{
    return screen;
}

// ---- Ctrl-Break -------------------------------------------------------------------

void set_break_hook(BreakHook hook)
{
    break_hook = hook;
}

namespace {

void check_break()
{
    if (!take_break_request())
        return;
    discard_typed_keys();
    put_screen_character(screen, '^');
    put_screen_character(screen, 'C');
    put_screen_character(screen, 13);
    put_screen_character(screen, 10);
    screen_changed = true;
    show_screen();
    if (BreakHook hook = break_hook) {
        break_hook = nullptr;
        hook();
    }
    end_program(255);
}

}  // namespace

void check_ctrl_break()
{
    check_break();
}

void end_program(int exit_code)
{
    stop_pc();
    stop_console();
    std::exit(exit_code);
}

// ---- Screen output ------------------------------------------------------------------

void clear_screen()
{
    check_break();
    clear_text_screen(screen);
    screen_changed = true;
}

void set_text_colour(int colour)
{
    screen.attribute = static_cast<std::uint8_t>((screen.attribute & 0xF0) | (colour & 0x0F));
}

void move_cursor(int column, int row)
{
    if (column < 1 || column > screen_columns || row < 1 || row > screen_rows)
        return;
    screen.cursor_column = column - 1;
    screen.cursor_row = row - 1;
    screen_changed = true;
}

void write_character(std::uint8_t character)
{
    check_break();
    put_screen_character(screen, character);
    screen_changed = true;
}

void write_text(std::string_view text)
{
    check_break();
    for (char c : text)
        put_screen_character(screen, static_cast<std::uint8_t>(c));
    screen_changed = true;
}

void erase_character_before_cursor()
{
    check_break();
    if (screen.cursor_column > 0) {
        --screen.cursor_column;
    } else if (screen.cursor_row > 0) {
        --screen.cursor_row;
        screen.cursor_column = screen_columns - 1;
    }
    screen.cells[screen.cursor_row][screen.cursor_column] = Cell{' ', screen.attribute};
    screen_changed = true;
}

void write_number(long value)
{
    write_text(std::to_string(value));
}

void end_line()
{
    write_text("\r\n");
}

void write_line(std::string_view text)
{
    write_text(text);
    end_line();
}

void set_cursor_shape(int start_line, int end_line)
{
    (void)end_line;
    bool visible = (start_line & 0x20) == 0;
    if (screen.cursor_visible != visible) {
        screen.cursor_visible = visible;
        screen_changed = true;
    }
}

void show_console()
{
    show_screen();
}

// ---- Keyboard ---------------------------------------------------------------------

bool key_arrives_within(int wait_ms)
{
    check_break();
    if (key_waiting_in_buffer())
        return true;
    show_screen();
    collect_keys(key_wait_ms(wait_ms));
    check_break();
    return key_waiting_in_buffer();
}

bool key_available()
{
    return key_arrives_within(milliseconds_to_next_second() + key_test_past_second_ms);
}

void discard_typed_keys()
{
    keys.clear();
    pending_scan = -1;
    if (terminal != nullptr)
        terminal->discard_input();
}

std::uint8_t read_key()
{
    check_break();
    if (pending_scan >= 0) {
        auto scan = static_cast<std::uint8_t>(pending_scan);
        pending_scan = -1;
        return scan;
    }
    while (keys.empty()) {
        show_screen();
        collect_keys(key_wait_ms(key_read_wait_ms));
        check_break();
    }
    PcKey key = keys.front();
    keys.pop_front();
    if (key.character == 0)
        pending_scan = key.scan;
    return key.character;
}
