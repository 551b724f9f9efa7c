// ---- Start and end of the real devices -------------------------------------
#include "platform/kartoteka_wiring/kartoteka_wiring.h"

#include <clocale>
#include <csignal>

#include "platform/console/console.h"
#include "platform/console/pc.h"
#include "platform/pc_sdl/pc_sdl.h"
#include "platform/terminal/ncurses_terminal.h"

bool start_kartoteka_wiring()
{
    std::setlocale(LC_ALL, "");
    // A file-size limit must show up as a failed write, not end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);

    TerminalDevice* terminal = open_terminal_device();
    if (terminal == nullptr)
        return false;
    use_pc_device(open_pc_device());
    use_terminal_device(terminal);
    return true;
}

void stop_kartoteka_wiring()
{
    stop_pc();
    stop_console();
}
