// ---- Search: a record by any one field value, then on to later matches ---------------------
#include "addressbook/book_state.h"
#include "addressbook/database_file.h"
#include "addressbook/screens.h"
#include "addressbook/signals.h"
#include "book_files/counter_text.h"
#include "book_files/database_format.h"
#include "book_files/field_table.h"
#include "platform/console/console.h"

namespace {

// Reads on until a line equals `wanted` or the file ends, without taking the
// lines between out of the file; the line last read then goes to the line
// buffer. The comparison comes before the end test, so the last line counts.
bool scan_for_line(std::string_view wanted)
{
    bool found = read_until_line(book.data_file, wanted);
    store_text(book.line_buffer, last_line_read(book.data_file));
    return found;
}

// Reads on from the current position for a line equal to the upper-cased
// term.
bool scan_for_term()
{
    return scan_for_line(book.upper_buffer);
}

// Reads on to the first line that begins with "-": the closing separator of
// the record that holds the match. False at the end of the file.
bool scan_to_closing_separator()
{
    while (!text_file_at_end(book.data_file)) {
        read_file_line(book.data_file, book.line_buffer);
        if (!book.line_buffer.empty() && book.line_buffer[0] == '-')
            return true;
    }
    return false;
}

// Works out the record's own number from its closing separator. False for a
// number out of range.
bool number_record_from_separator()
{
    if (!record_number_from_separator(book.line_buffer, book.record_number))
        return false;
    store_text(book.record_number_text, text_from_count(book.record_number));
    return true;
}

// Reads the file again from its first line to the record's opening separator.
bool scan_to_opening_separator()
{
    close_text_file(book.data_file);
    open_text_file_for_reading(book.data_file);
    if (text_file_at_end(book.data_file))
        return false;
    return scan_for_line(separator_line(book.record_number));
}

void show_record()
{
    for (int field = 0; field < field_count; ++field) {
        read_file_line(book.data_file, book.line_buffer);
        write_text(field_labels[field]);
        write_line(book.line_buffer);
    }
}

// Finds and shows the next record holding the term; false when there is none.
bool find_next_record()
{
    clear_screen();
    if (!scan_for_term())
        return false;
    play_success_chime();
    if (!scan_to_closing_separator() || !number_record_from_separator() || !scan_to_opening_separator())
        return false;
    show_record();
    return true;
}

// Reads keys until a yes or no; true for yes.
bool ask_to_go_on()
{
    play_short_chime();
    end_line();
    write_text("Hladat dalej? (A)no/(N)ie: ");
    for (;;) {
        book.last_key = read_key();
        if (book.last_key == 'A' || book.last_key == 'a')
            return true;
        if (book.last_key == 'N' || book.last_key == 'n')
            return false;
    }
}

}  // namespace

Screen search_database()
{
    clear_screen();
    write_line("Hladanie v databaze");
    write_line("-------------------");
    end_line();
    write_line("Napiste lubovolnu jednu informaciu z moznych poloziek o hladanej osobe:");
    store_text(book.search_term, read_line());
    store_text(book.upper_buffer, book.search_term);
    upper_case_in_place();
    write_line(book.upper_buffer);

    assign_text_file(book.data_file, book.database_name);
    if (open_text_file_for_reading(book.data_file) != 0) {
        show_failure("Databazu " + book.database_name + " sa neda otvorit!");
        return Screen::main_screen;
    }
    while (find_next_record()) {
        if (!ask_to_go_on()) {
            close_text_file(book.data_file);
            return Screen::main_screen;
        }
    }
    write_line("Polozka nebola najdena v ziadnom zazname (okrem uz prezretych, ak boli).");
    play_error_tone();
    close_text_file(book.data_file);
    wait_for_key();
    return Screen::main_screen;
}
