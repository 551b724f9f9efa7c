// ---- The width of the terminal on standard output ---------------------------------
#include "platform/terminal_width/terminal_width.h"

#include <sys/ioctl.h>
#include <unistd.h>

// Asks the system about the standard streams afresh on each call and keeps nothing, so a resized
// terminal gives its new width next time.
bool output_is_terminal()
{
    return isatty(STDOUT_FILENO) != 0;
}

int output_terminal_columns()
{
    if (isatty(STDOUT_FILENO) == 0)
        return 0;
    winsize size{};
    // A terminal whose size was never set can report 0 columns, so a result of 0 does not prove
    // that output is redirected.
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
        return 0;
    return size.ws_col;
}

bool error_output_is_terminal()
{
    return isatty(STDERR_FILENO) != 0;
}

bool input_is_terminal()
{
    return isatty(STDIN_FILENO) != 0;
}
