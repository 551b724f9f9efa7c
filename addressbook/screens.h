// The screens of the address book. Each one works on the global state, ends
// by naming the screen that comes next, and returns to the loop in main, so
// moving from screen to screen grows no stack.
#pragma once

enum class Screen {
    start_up,
    main_screen,
    create_database,
    enter_record,
    search_database,
    configure_database,
    exit_program,
    end,  // the program ends with exit code 0
};

Screen start_up();
Screen show_main_screen();
Screen exit_program();
Screen create_database();
Screen enter_record();
Screen search_database();
Screen configure_database();

// Runs one screen and gives the one that follows it.
Screen run_screen(Screen screen);

// Runs screens from `first` until the program ends.
void run_address_book(Screen first = Screen::start_up);
