// ---- Keys waiting in the starting terminal, looked at but never read ----
#include "platform/logo_devices/terminal_keys.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <initializer_list>

namespace {

struct termios saved_settings;
volatile std::sig_atomic_t terminal_taken = 0;

// A signal that ends the program first gives the terminal its settings back.
void restore_and_reraise(int signal_number)
{
    if (terminal_taken)
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

}  // namespace

void start_terminal_keys()
{
    if (terminal_taken || !isatty(STDIN_FILENO) || tcgetpgrp(STDIN_FILENO) != getpgrp())
        return;
    if (tcgetattr(STDIN_FILENO, &saved_settings) != 0)
        return;
    struct termios settings = saved_settings;
    settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        std::signal(signal_number, restore_and_reraise);
    // TCSANOW keeps what was typed before the program started.
    if (tcsetattr(STDIN_FILENO, TCSANOW, &settings) == 0)
        terminal_taken = 1;
}

bool terminal_key_waiting()
{
    if (!terminal_taken)
        return false;
    struct pollfd input{STDIN_FILENO, POLLIN, 0};
    return poll(&input, 1, 0) > 0 && (input.revents & POLLIN) != 0;
}

void stop_terminal_keys()
{
    if (!terminal_taken)
        return;
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
    terminal_taken = 0;
}
