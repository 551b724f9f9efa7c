// ---- Terminfo details below ncurses ---------------------------------------------
#include "platform/terminal/terminal_capabilities.h"

// term.h defines every capability name as a macro; nothing else belongs here.
#include <curses.h>
#include <term.h>

namespace {

std::FILE* sequence_output = nullptr;

bool is_sequence(const char* capability)
{
    return capability != nullptr && capability != reinterpret_cast<const char*>(-1);
}

int put_output_character(int character)
{
    return std::putc(character, sequence_output);
}

// Writes a terminfo sequence past ncurses, which has sent out all of its own
// output by then.
void write_sequence(std::FILE* output, const char* sequence)
{
    sequence_output = output;
    tputs(sequence, 1, put_output_character);
    std::fflush(output);
}

}  // namespace

TerminalSupport check_terminal_type(const char* type, int output_fd)
{
    int error = 0;
    if (setupterm(type, output_fd, &error) != OK)
        return TerminalSupport::unknown_type;
    bool addressable = is_sequence(tigetstr("cup"));
    del_curterm(cur_term);
    return addressable ? TerminalSupport::usable : TerminalSupport::no_cursor_addressing;
}

// ncurses queues the switch to the alternate screen while it sets the terminal
// up. Sending its queue out and switching straight back undoes that before
// anything is drawn; blanking both sequences keeps ncurses from switching
// again, at the end in particular. The next refresh draws everything anew.
void stay_on_normal_screen(std::FILE* output)
{
    char* enter = tigetstr("smcup");
    char* leave = tigetstr("rmcup");
    if (!is_sequence(enter) || !is_sequence(leave))
        return;
    wrefresh(stdscr);
    write_sequence(output, leave);
    enter[0] = '\0';
    leave[0] = '\0';
    clearok(curscr, TRUE);
}

void leave_cursor_at(std::FILE* output, int row, int column)
{
    write_sequence(output, tiparm(cursor_address, row, column));
}
