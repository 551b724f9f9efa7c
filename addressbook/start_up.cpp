// ---- Start-up: read "konfig.dtb", reach the database ----------------------------------
#include "addressbook/book_state.h"
#include "addressbook/config_file.h"
#include "addressbook/screens.h"
#include "addressbook/signals.h"
#include "book_files/counter_text.h"
#include "platform/console/console.h"

namespace {

void read_line_into(std::string& text)
{
    read_file_line(book.data_file, book.line_buffer);
    store_text(text, book.line_buffer);
}

}  // namespace

Screen start_up()
{
    clear_screen();
    write_line("Prevadzam inicializaciu databazy");
    write_line("Prosim o chvilku strpenia...");
    play_short_chime();

    assign_text_file(book.data_file, config_file_name);
    book.io_status = static_cast<std::uint16_t>(open_text_file_for_reading(book.data_file));
    if (book.io_status != 0) {
        end_line();
        show_failure("Konfiguracny subor neexistuje!");
        return Screen::create_database;
    }

    read_file_line(book.data_file, book.line_buffer);
    if (book.line_buffer.empty()) {
        close_text_file(book.data_file);
        end_line();
        show_failure("Databaza este nebola vytvorena!");
        return Screen::create_database;
    }
    store_text(book.database_name, book.line_buffer);
    read_line_into(book.database_dir);
    read_line_into(book.record_count_text);
    book.record_count = count_from_text(book.record_count_text);
    close_text_file(book.data_file);

    book.io_status = static_cast<std::uint16_t>(change_directory(book.database_dir));
    if (book.io_status != 0) {
        show_failure("Cesta je neplatna!");
        return Screen::configure_database;
    }

    // Opening for appending proves the database exists and can be extended;
    // it also cuts a trailing Ctrl-Z that an editor may have left.
    assign_text_file(book.data_file, book.database_name);
    book.io_status = static_cast<std::uint16_t>(open_text_file_for_appending(book.data_file));
    if (book.io_status != 0) {
        show_failure("V konfiguracnom subore je zapisana neexistujuca databaza!");
        return Screen::configure_database;
    }
    close_text_file(book.data_file);

    end_line();
    write_line("Inicializacia prebehla v poriadku.");
    play_success_chime();
    return Screen::main_screen;
}
