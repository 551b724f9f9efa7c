// ---- The Ctrl-Break flag -----------------------------------------------------------
#include "platform/console_interfaces/break_request.h"

#include <csignal>

namespace {
volatile std::sig_atomic_t break_marked = 0;
}

void note_break_request()
{
    break_marked = 1;
}

bool break_requested()
{
    return break_marked != 0;
}

bool take_break_request()
{
    if (break_marked == 0)
        return false;
    break_marked = 0;
    return true;
}

void forget_break_request()
{
    break_marked = 0;
}
