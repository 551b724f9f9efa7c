// ---- Keys waiting in the starting terminal, looked at but never read ----
#include "platform/logo_devices/terminal_keys.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include "platform/terminal_guard/terminal_guard.h"

namespace {
bool terminal_taken = false;
}

void start_terminal_keys()
{
    if (terminal_taken || !isatty(STDIN_FILENO) || tcgetpgrp(STDIN_FILENO) != getpgrp())
        return;
    struct termios settings { };
    if (tcgetattr(STDIN_FILENO, &settings) != 0)
        return;
    // A signal that ends the program, a crash included, first gives the
    // terminal its settings back.
    guard_terminal(STDIN_FILENO, {SIGINT, SIGTERM, SIGHUP});
    // Every key is a key, as the BIOS keyboard has it: Ctrl-C, Ctrl-Z and
    // Ctrl-\ raise no signal, Ctrl-S and Ctrl-Q stop no output.
    settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    // TCSANOW keeps what was typed before the program started.
    if (tcsetattr(STDIN_FILENO, TCSANOW, &settings) == 0)
        terminal_taken = true;
    else
        release_terminal_guard();
}

bool terminal_key_waiting()
{
    if (!terminal_taken)
        return false;
    struct pollfd input {
        STDIN_FILENO, POLLIN, 0
    };
    return poll(&input, 1, 0) > 0 && (input.revents & POLLIN) != 0;
}

void stop_terminal_keys()
{
    if (!terminal_taken)
        return;
    give_terminal_back();
    release_terminal_guard();
    terminal_taken = false;
}
