// ---- Main screen: title, system summary, menu and the running clock -------------------
#include <string_view>

#include "addressbook/book_state.h"
#include "addressbook/colours.h"
#include "addressbook/screens.h"
#include "addressbook/signals.h"
#include "platform/console/console.h"
#include "platform/console/pc.h"

namespace {

constexpr int clock_column = 70;
constexpr int clock_last_column = 78;

std::string_view processor_text(int processor_class)
{
    switch (processor_class) {
    case 0:
        return "XT 8086";
    case 1:
        return "AT 80286";
    default:
        return "AT 80386 alebo vyssi";
    }
}

std::string_view coprocessor_text(int coprocessor_class)
{
    switch (coprocessor_class) {
    case 1:
        return "XT 8087";
    case 2:
        return "AT 80287";
    case 3:
        return "AT 80387";
    default:
        return "nie je instalovany, alebo je vnutorne instalovany";
    }
}

void show_summary()
{
    set_text_colour(colour_white);
    write_line("KARTOTEKA - adresar osob, firma NOLBEX");
    set_text_colour(colour_light_grey);
    write_line("--------------------------------------");
    end_line();
    end_line();

    set_text_colour(colour_yellow);
    DosVersion version = get_dos_version();
    write_text("Verzia DOSu: ");
    write_number(version.major);
    write_text(".");
    write_number(version.minor);
    end_line();

    set_text_colour(colour_light_red);
    write_text("Aktualny adresar: ");
    write_line(book.database_dir);
    write_text("Meno databazy: ");
    write_line(book.database_name);

    set_text_colour(colour_light_magenta);
    write_text("Celkova kapacita pracovneho disku: ");
    write_number(static_cast<long>(get_disk_size()));
    write_line(" bytov");
    write_text("Volne miesto na pracovnom disku: ");
    write_number(static_cast<long>(get_disk_free()));
    write_line(" bytov");

    set_text_colour(colour_light_green);
    write_text("Procesor: ");
    write_line(processor_text(get_processor_class()));
    write_text("Matematicky koprocesor: ");
    write_line(coprocessor_text(get_coprocessor_class()));

    set_text_colour(colour_light_grey);
    end_line();
    end_line();
    write_line("Mozny vyber:");
    end_line();
    write_line("1 - Vytvorenie databazy");
    write_line("2 - Zapis do databazy");
    write_line("3 - Hladanie v databaze");
    write_line("4 - Konfiguracia databazy");
    write_line("5 - Ukoncenie programu");
}

// Writes the time at column 70 of row 1, then blanks through column 78 so
// that no digit of a longer time stays behind.
void show_clock()
{
    set_cursor_shape(0x20, 0x00);
    TimeOfDay now = get_time_of_day();
    book.clock_hour = now.hour;
    book.clock_minute = now.minute;
    book.clock_second = now.second;
    book.clock_hundredths = now.hundredths;
    move_cursor(clock_column, 1);
    set_text_colour(colour_white);
    write_number(book.clock_hour);
    write_text(":");
    write_number(book.clock_minute);
    write_text(":");
    write_number(book.clock_second);
    write_text(" ");
    while (console_screen().cursor_row == 0 && console_screen().cursor_column < clock_last_column)
        write_text(" ");
    set_text_colour(colour_light_grey);
}

Screen screen_for_menu_key(std::uint8_t key)
{
    switch (key) {
    case '1':
        return Screen::create_database;
    case '2':
        return Screen::enter_record;
    case '3':
        return Screen::search_database;
    case '4':
        return Screen::configure_database;
    case '5':
        return Screen::exit_program;
    default:
        return Screen::main_screen;
    }
}

}  // namespace

Screen show_main_screen()
{
    clear_screen();
    play_short_chime();
    show_summary();
    for (;;) {
        do {
            show_clock();
        } while (!key_available());
        book.last_key = read_key();
        set_cursor_shape(0x0D, 0x0E);
        Screen next = screen_for_menu_key(book.last_key);
        if (next != Screen::main_screen)
            return next;
    }
}
