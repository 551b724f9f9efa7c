// ---- Database creation: a new directory, a new database, a new "konfig.dtb" ------------
#include <string>

#include "addressbook/book_state.h"
#include "addressbook/config_file.h"
#include "addressbook/database_file.h"
#include "addressbook/screens.h"
#include "addressbook/signals.h"
#include "platform/console/console.h"

namespace {

// Asks for the name and the directory; false after an empty name, which has
// then been refused.
bool ask_name_and_directory()
{
    clear_screen();
    write_line("Vytvorenie databazy");
    write_line("-------------------");
    end_line();
    write_text("Meno databazy: ");
    store_text(book.database_name, read_line());
    if (book.database_name.empty()) {
        show_failure("Databaza bez mena sa neda vytvorit!");
        return false;
    }
    store_text(book.database_name, book.database_name + database_extension);
    write_text("Meno (pod)adresara databazy: ");
    store_text(book.database_dir, read_line());
    return true;
}

// Creates the directory unless it exists; false when it cannot be made,
// which has then been reported.
bool make_database_directory()
{
    book.io_status = static_cast<std::uint16_t>(make_directory(book.database_dir));
    if (book.io_status == dos_access_denied) {
        write_line("Zadany (pod)adresar uz existuje, a preto preskakujem jeho vytvaranie.");
        return true;
    }
    if (book.io_status != 0) {
        show_failure("Zadany (pod)adresar " + book.database_dir + " sa neda vytvorit!");
        return false;
    }
    write_line("Zadany (pod)adresar " + book.database_dir + " bol vytvoreny.");
    return true;
}

// Writes the new database holding its first separator only. A file of that
// name is first kept under a backup name, so that no record is destroyed.
// False when the database could not be written, which has then been reported.
bool write_new_database()
{
    std::string backup_name;
    int result = keep_existing_database(backup_name);
    if (result == 0) {
        assign_text_file(book.data_file, book.database_name);
        result = create_text_file(book.data_file);
        write_file_line(book.data_file, first_separator_line);
        int close_result = close_text_file(book.data_file);
        if (result == 0)
            result = close_result;
    }
    if (result != 0) {
        // Nothing took the old database's place (a created file replaces its
        // target only when it was written whole): it goes back under its
        // own name, so that the configuration naming it still finds it.
        if (!backup_name.empty())
            rename_file_without_replacing(backup_name, book.database_name);
        show_failure("Databazu " + book.database_name + " sa nepodarilo vytvorit!");
        return false;
    }
    write_line("Databaza " + book.database_name + " bola vytvorena.");
    if (!backup_name.empty())
        write_line("Povodna databaza bola odlozena do suboru " + backup_name + ".");
    return true;
}

}  // namespace

Screen create_database()
{
    for (;;) {
        if (!ask_name_and_directory())
            continue;
        clear_screen();
        if (!make_database_directory())
            continue;
        play_created_chime();
        change_directory(book.database_dir);
        if (!write_new_database())
            continue;
        int saved = save_configuration("1");
        book.record_count = 1;
        store_text(book.record_count_text, "1");
        if (saved != 0) {
            show_failure("Konfiguracny subor sa nepodarilo ulozit!");
            return Screen::main_screen;
        }
        play_created_chime();
        wait_for_key();
        return Screen::main_screen;
    }
}
