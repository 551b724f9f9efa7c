// ---- The terminal device: ncursesw in raw mode -----------------------------------
#include "platform/terminal/ncurses_terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "platform/codepage/cp852.h"
#include "platform/console_interfaces/break_request.h"
#include "platform/terminal/escape_sequences.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/screen_painter.h"
#include "platform/terminal/terminal_capabilities.h"
#include "platform/terminal/terminal_on_streams.h"
#include "platform/terminal/typed_input.h"
#include "platform/terminal_guard/terminal_guard.h"

namespace {

constexpr std::uint8_t ctrl_c = 3;

// ---- Ctrl-Break signals ----

void on_break_signal(int)
{
    note_break_request();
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
    NcursesTerminal(SCREEN* screen, std::FILE* output, int input_fd, std::FILE* keys_for_ncurses, int keys_to_ncurses)
        : screen_(screen)
        , output_(output)
        , keys_for_ncurses_(keys_for_ncurses)
        , keys_to_ncurses_(keys_to_ncurses)
    {
        start_painter(painter_);
        start_typed_input(input_, input_fd);
    }

    void collect_keys(int wait_ms, KeyQueue& keys) override;
    void watch_input(int wait_ms) override;
    void show(const TextScreen& screen) override;
    void discard_input() override;
    void close() override;

private:
    void read_decoded_keys(std::vector<TerminalKey>& batch);
    bool notice_gone();

    SCREEN* screen_;
    std::FILE* output_;
    // ncurses decodes the bytes of one key at a time, handed to it through
    // a pipe once they are taken from the terminal.
    std::FILE* keys_for_ncurses_;  // its end that ncurses reads
    int keys_to_ncurses_;          // its end that the keys go in at
    TypedInput input_;
    ScreenPainter painter_;
    bool closed_ = false;
};

// Everything ncurses has decoded, back to back. A change of the terminal's
// size comes as a key of its own and redraws the screen.
void NcursesTerminal::read_decoded_keys(std::vector<TerminalKey>& batch)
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

// The function key the terminal description names an escape sequence (after
// the ESC of Alt, if any); none when it names none.
TerminalKey terminfo_key_for(const std::string& sequence)
{
    constexpr char escape = 27;
    std::size_t from = sequence.size() > 1 && sequence[1] == escape ? 1 : 0;
    int code = key_defined(sequence.c_str() + from);
    if (code <= 0)
        return TerminalKey{};
    const char* name = keyname(code);
    return TerminalKey{true, code, name != nullptr ? name : ""};
}

// A terminal that has gone is a Ctrl-Break: the program ends as it would.
bool NcursesTerminal::notice_gone()
{
    if (input_.gone)
        note_break_request();
    return input_.gone;
}

void NcursesTerminal::collect_keys(int wait_ms, KeyQueue& keys)
{
    if (closed_ || notice_gone()) {
        poll(nullptr, 0, wait_ms);
        return;
    }
    set_term(screen_);
    std::string bytes;
    if (wait_for_typing(input_, wait_ms, true))
        bytes = take_key_bytes(input_);
    if (notice_gone())
        return;
    if (is_escape_sequence(bytes)) {
        // Decoded here, whatever ncurses would make of it: a sequence that
        // no PC key sends is swallowed whole.
        if (std::optional<PcKey> key = decode_sequence_key(bytes, terminfo_key_for(bytes)))
            keys.push_back(*key);
        bytes.clear();
    }
    if (!bytes.empty()) {
        // The pipe has room for far more than one key.
        if (write(keys_to_ncurses_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            return;
    }
    // Read even when nothing came in: a size change is only reported by a read.
    std::vector<TerminalKey> batch;
    read_decoded_keys(batch);
    decode_keys(batch, keys);
}

void NcursesTerminal::watch_input(int wait_ms)
{
    if (closed_ || notice_gone()) {
        poll(nullptr, 0, wait_ms);
        return;
    }
    watch_typing(input_, wait_ms);
    if (notice_gone())
        return;
    // Nothing is handed to ncurses: this only takes a change of size.
    set_term(screen_);
    std::vector<TerminalKey> none;
    read_decoded_keys(none);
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
    std::vector<TerminalKey> undecoded;
    read_decoded_keys(undecoded);
    flushinp();
    discard_typing(input_);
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
    std::fclose(keys_for_ncurses_);
    ::close(keys_to_ncurses_);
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

// Ctrl-C is the terminal's interrupt, so that it is noticed at once, also
// while the program reads nothing (keys typed meanwhile stay queued): the
// terminal turns it into SIGINT, the Ctrl-Break signal, and keeps what is
// queued (NOFLSH). Every other key, Ctrl-Z and Ctrl-\ included, stays a key;
// so does a Ctrl-C that is queued as a byte, typed before the program started
// while another one had the interrupt off (the PC's keyboard buffer keeps a
// character 3 as any other; only Ctrl-Break breaks).
void make_ctrl_c_the_interrupt(int input_fd)
{
    termios modes{};
    if (tcgetattr(input_fd, &modes) != 0)
        return;
    modes.c_lflag |= ISIG | NOFLSH;
    modes.c_cc[VINTR] = ctrl_c;
    modes.c_cc[VQUIT] = _POSIX_VDISABLE;
    modes.c_cc[VSUSP] = _POSIX_VDISABLE;
    if (tcsetattr(input_fd, TCSANOW, &modes) == 0)
        def_prog_mode();
}

void set_terminal_modes(int input_fd)
{
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    nodelay(stdscr, TRUE);
    // The bytes of a key are handed to ncurses whole: it need not wait for
    // the rest of a sequence.
    set_escdelay(0);
    // Draw everything asked for, even while keys are waiting.
    typeahead(-1);
    make_ctrl_c_the_interrupt(input_fd);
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
    int key_pipe[2];
    std::FILE* keys_for_ncurses = nullptr;
    if (pipe2(key_pipe, O_CLOEXEC) != 0 || (keys_for_ncurses = fdopen(key_pipe[0], "r")) == nullptr) {
        refuse("no pipe for the keys");
        return nullptr;
    }
    install_signal_handlers(output);
    SCREEN* screen = newterm(type, output, keys_for_ncurses);
    if (screen == nullptr) {
        release_terminal_guard();
        std::fclose(keys_for_ncurses);
        close(key_pipe[1]);
        refuse("ncurses cannot start on terminal type ", type);
        return nullptr;
    }
    set_crash_reset_bytes();
    stay_on_normal_screen(output);
    set_terminal_modes(fileno(input));
    return new NcursesTerminal(screen, output, fileno(input), keys_for_ncurses, key_pipe[1]);
}

TerminalDevice* open_terminal_device()
{
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        refuse("standard input and output must both be a terminal");
        return nullptr;
    }
    return open_terminal_device_on(stdin, stdout, nullptr);
}
