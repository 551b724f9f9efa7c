// ---- Configuration: point the address book at an existing database -------------------------
#include "addressbook/book_state.h"
#include "addressbook/config_file.h"
#include "addressbook/database_file.h"
#include "addressbook/screens.h"
#include "addressbook/signals.h"
#include "platform/console/console.h"

namespace {

enum class Answer { database_found, start_over, create };

// Asks for the name and the directory; false after an empty name, which has
// then been refused.
bool ask_name_and_directory()
{
    clear_screen();
    write_line("Konfiguracia databazy");
    write_line("---------------------");
    end_line();
    write_line("Napiste meno databazy, ktorej inicializacia prebehne vzdy po spusteni programu");
    store_text(book.database_name, read_line());
    if (book.database_name.empty()) {
        show_failure("Databaza musi mat svoje meno!");
        return false;
    }
    write_line("Napiste cestu k databaze");
    store_text(book.database_dir, read_line());
    store_text(book.database_name, book.database_name + database_extension);
    return true;
}

// Moves into the directory and looks for the database there; offers to
// create it when it is missing.
Answer find_database()
{
    book.io_status = static_cast<std::uint16_t>(change_directory(book.database_dir));
    if (book.io_status != 0) {
        show_failure("Zadana cesta k databaze je neplatna!");
        return Answer::start_over;
    }
    assign_text_file(book.data_file, book.database_name);
    book.io_status = static_cast<std::uint16_t>(open_text_file_for_reading(book.data_file));
    if (book.io_status == 0) {
        close_text_file(book.data_file);
        return Answer::database_found;
    }
    write_line("Databaza " + book.database_name + " v zadanej ceste neexistuje!");
    play_error_tone();
    write_line("Chcete vytvorit databazu v zadanej ceste? 1-Ano/2-Nie");
    for (;;) {
        book.last_key = read_key();
        if (book.last_key == '1')
            return Answer::create;
        if (book.last_key == '2')
            return Answer::start_over;
    }
}

}  // namespace

Screen configure_database()
{
    for (;;) {
        if (!ask_name_and_directory())
            continue;
        Answer answer = find_database();
        if (answer == Answer::create)
            return Screen::create_database;
        if (answer == Answer::start_over)
            continue;

        // The configuration is saved in the directory reached, then once more
        // after changing to the same directory text from there.
        int first_save = save_configuration(book.record_count_text);
        int second_change = change_directory(book.database_dir);
        book.io_status = static_cast<std::uint16_t>(first_save != 0 ? first_save : second_change);
        if (book.io_status != 0) {
            show_failure("Cesta k databaze je neplatna!");
            continue;
        }
        int second_save = save_configuration(book.record_count_text);
        play_short_chime();
        end_line();
        if (second_save != 0) {
            show_failure("Konfiguracny subor sa nepodarilo ulozit!");
            return Screen::main_screen;
        }
        write_line("O.K.   Konfiguracny subor bol ulozeny.");
        wait_for_key();
        return Screen::main_screen;
    }
}
