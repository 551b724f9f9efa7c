// ---- The terminal device: ncursesw in raw mode -----------------------------------
#include "platform/terminal/ncurses_terminal.h"

#include <curses.h>
#include <poll.h>
#include <signal.h>
#include <term.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/console_devices/break_request.h"
#include "platform/codepage/cp852.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/screen_painter.h"
#include "platform/terminal/terminal_capabilities.h"
#include "platform/terminal/terminal_on_streams.h"
#include "platform/terminal_guard/terminal_guard.h"

namespace {

// Long enough for an escape sequence to arrive whole, short enough for a lone
// Esc to be seen at once.
constexpr int escape_delay_ms = 25;
constexpr std::uint8_t ctrl_c = 3;
// Input that polls as ready but yields nothing this many times in a row is an
// end of file: the terminal has gone.
constexpr int empty_reads_at_end = 2;

// ---- Ctrl-Break signals ----

void on_break_signal(int)
{
    note_break_request();
}

sigset_t break_signal_set()
{
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&signals, signal_number);
    return signals;
}

void block_break_signals(bool blocked)
{
    sigset_t signals = break_signal_set();
    pthread_sigmask(blocked ? SIG_BLOCK : SIG_UNBLOCK, &signals, nullptr);
}

// Before ncurses starts, so that it leaves these signals alone; a crash
// signal or an uncaught exception gives the terminal back as it is now.
void install_signal_handlers(std::FILE* output)
{
    catch_signals({SIGINT, SIGTERM, SIGHUP}, on_break_signal);
    block_break_signals(false);
    guard_terminal(fileno(output));
}

void append_capability(std::string& bytes, const char* name)
{
    const char* value = tigetstr(name);
    if (value != nullptr && value != reinterpret_cast<const char*>(-1))
        bytes += value;
}

// What a crash writes after the terminal's settings are back: normal
// colours, the keypad and cursor keys in their normal mode, the cursor
// shown, on the bottom row.
void set_crash_reset_bytes()
{
    std::string bytes;
    append_capability(bytes, "sgr0");
    append_capability(bytes, "rmkx");
    append_capability(bytes, "cnorm");
    const char* move = tigetstr("cup");
    if (move != nullptr && move != reinterpret_cast<const char*>(-1)) {
        if (const char* bottom = tiparm(move, LINES - 1, 0))
            bytes += bottom;
    }
    bytes += "\r\n";
    set_terminal_reset_bytes(bytes);
}

// ---- The device ----

class NcursesTerminal final : public TerminalDevice {
public:
    NcursesTerminal(SCREEN* screen, std::FILE* output, int input_fd)
        : screen_(screen), output_(output), input_fd_(input_fd)
    {
        start_painter(painter_);
    }

    void collect_keys(int wait_ms, KeyQueue& keys) override { take_keys(wait_ms, true, keys); }
    void watch_input(int wait_ms, KeyQueue& keys) override { take_keys(wait_ms, false, keys); }
    void show(const TextScreen& screen) override;
    void discard_input() override;
    void close() override;

private:
    void take_keys(int wait_ms, bool until_break, KeyQueue& keys);
    bool wait_for_input(int wait_ms, bool until_break);
    void read_waiting_keys(std::vector<TerminalKey>& batch);

    SCREEN* screen_;
    std::FILE* output_;
    int input_fd_;
    ScreenPainter painter_;
    bool gone_ = false;   // the terminal hung up or reached its end
    int empty_reads_ = 0;
    bool closed_ = false;
};

// Waits without using the processor until input is ready or `wait_ms` have
// passed, or (`until_break`) a Ctrl-Break is marked; notices a terminal that
// has gone. True when input may be waiting. The break signals stay blocked
// from the look at the mark until the wait has begun, so that one coming in
// between ends the wait instead of waiting for it to pass.
bool NcursesTerminal::wait_for_input(int wait_ms, bool until_break)
{
    constexpr long ns_per_ms = 1000000L;
    sigset_t break_signals = break_signal_set();
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &break_signals, &previous);
    int ready = 0;
    pollfd input = {input_fd_, POLLIN, 0};
    if (!until_break || !break_requested()) {
        timespec timeout {wait_ms / 1000, (wait_ms % 1000) * ns_per_ms};
        ready = ppoll(&input, 1, &timeout, &previous);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (ready <= 0)
        return false;
    if (input.revents & (POLLHUP | POLLERR | POLLNVAL))
        gone_ = true;
    return !gone_;
}

// Reads everything ncurses has, back to back. A change of the terminal's size
// comes as a key of its own and redraws the screen.
void NcursesTerminal::read_waiting_keys(std::vector<TerminalKey>& batch)
{
    for (;;) {
        wint_t code = 0;
        int kind = wget_wch(stdscr, &code);
        if (kind == ERR)
            return;
        bool function_key = kind == KEY_CODE_YES;
        if (function_key && code == KEY_RESIZE) {
            repaint_screen(painter_);
            continue;
        }
        const char* name = function_key ? keyname(static_cast<int>(code)) : nullptr;
        batch.push_back(TerminalKey{function_key, static_cast<int>(code), name != nullptr ? name : ""});
    }
}

void NcursesTerminal::take_keys(int wait_ms, bool until_break, KeyQueue& keys)
{
    if (closed_ || gone_) {
        if (gone_)
            note_break_request();
        poll(nullptr, 0, wait_ms);
        return;
    }
    set_term(screen_);
    bool ready = wait_for_input(wait_ms, until_break);
    // Read even when nothing came in: a size change is only reported by a read.
    std::vector<TerminalKey> batch;
    read_waiting_keys(batch);
    if (ready && batch.empty()) {
        if (++empty_reads_ >= empty_reads_at_end)
            gone_ = true;
    } else {
        empty_reads_ = 0;
    }
    if (gone_) {
        note_break_request();
        return;
    }
    KeyQueue decoded;
    decode_keys(batch, decoded);
    for (PcKey key : decoded) {
        if (key.character == ctrl_c)
            note_break_request();
        else
            keys.push_back(key);
    }
}

void NcursesTerminal::show(const TextScreen& screen)
{
    if (closed_)
        return;
    set_term(screen_);
    paint_screen(painter_, screen);
}

void NcursesTerminal::discard_input()
{
    if (closed_)
        return;
    set_term(screen_);
    flushinp();
}

// Back to the terminal's normal mode without throwing away typed-ahead keys,
// the last screen left as it is and the cursor where the program had it.
void NcursesTerminal::close()
{
    if (closed_)
        return;
    closed_ = true;
    set_term(screen_);
    curs_set(1);
    endwin();
    if (painter_.drawn)
        leave_cursor_at(output_, std::min(painter_.shown.cursor_row, LINES - 1),
                        std::min(painter_.shown.cursor_column, COLS - 1));
    delscreen(screen_);
    // The break signals have done their work: the program is ending with its
    // exit code decided. A late one (a hang-up brings more than one) must not
    // end it by the default action once the handlers from before are back.
    block_break_signals(true);
    release_terminal_guard();
}

// ---- Opening ----

void refuse(const char* reason, const char* detail = "")
{
    std::fprintf(stderr, "Cannot use the terminal: %s%s.\n", reason, detail);
}

void set_terminal_modes()
{
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    nodelay(stdscr, TRUE);
    // Draw everything asked for, even while keys are waiting.
    typeahead(-1);
    set_escdelay(escape_delay_ms);
}

}  // namespace

TerminalDevice* open_terminal_device_on(std::FILE* input, std::FILE* output, const char* terminal_type)
{
    if (!cp852_available()) {
        refuse("the C library cannot convert code page 852");
        return nullptr;
    }
    const char* type = terminal_type != nullptr ? terminal_type : std::getenv("TERM");
    if (type == nullptr || *type == '\0') {
        refuse("TERM is not set");
        return nullptr;
    }
    switch (check_terminal_type(type, fileno(output))) {
    case TerminalSupport::unknown_type:
        refuse("unknown terminal type ", type);
        return nullptr;
    case TerminalSupport::no_cursor_addressing:
        refuse("the terminal cannot move its cursor: ", type);
        return nullptr;
    case TerminalSupport::usable:
        break;
    }
    install_signal_handlers(output);
    SCREEN* screen = newterm(type, output, input);
    if (screen == nullptr) {
        release_terminal_guard();
        refuse("ncurses cannot start on terminal type ", type);
        return nullptr;
    }
    set_crash_reset_bytes();
    stay_on_normal_screen(output);
    set_terminal_modes();
    return new NcursesTerminal(screen, output, fileno(input));
}

TerminalDevice* open_terminal_device()
{
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        refuse("standard input and output must both be a terminal");
        return nullptr;
    }
    return open_terminal_device_on(stdin, stdout, nullptr);
}
