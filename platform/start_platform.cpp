// ---- Start and end of the real devices -------------------------------------
#include "platform/platform.h"

#include <clocale>
#include <csignal>

#include "platform/console.h"
#include "platform/linux_pc.h"
#include "platform/ncurses_terminal.h"
#include "platform/pc.h"

bool start_platform()
{
    std::setlocale(LC_ALL, "");
    // A file-size limit must show up as a failed write, not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);

    TerminalDevice* terminal = open_terminal_device();
    if (terminal == nullptr)
        return false;
    start_pc(open_pc_device());
    start_console(terminal);
    return true;
}

void stop_platform()
{
    stop_pc();
    stop_console();
}
