// ---- The loop of screens --------------------------------------------------------
#include "addressbook/screens.h"

Screen run_screen(Screen screen)
{
    switch (screen) {
    case Screen::start_up:
        return start_up();
    case Screen::main_screen:
        return show_main_screen();
    case Screen::create_database:
        return create_database();
    case Screen::enter_record:
        return enter_record();
    case Screen::search_database:
        return search_database();
    case Screen::configure_database:
        return configure_database();
    case Screen::exit_program:
        return exit_program();
    case Screen::end:
        break;
    }
    return Screen::end;
}

void run_address_book(Screen first)
{
    for (Screen next = first; next != Screen::end;)
        next = run_screen(next);
}
