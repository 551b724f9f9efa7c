// ---- Record entry: 11 values appended upper-cased, closed by a numbered separator ---------
#include "addressbook/book_state.h"
#include "addressbook/database_file.h"
#include "addressbook/screens.h"
#include "addressbook/signals.h"
#include "book_files/counter_text.h"
#include "book_files/field_table.h"
#include "platform/console/console.h"
#include "platform/console/pc.h"
#include "platform/dos_files/file_lock.h"

namespace {

// Field lines of the record being typed that are already in the file.
int fields_written = 0;

// Held from the open to the close, so that no other program (ktk) appends to
// the database or replaces it meanwhile. Taken before anything is typed: a
// program that holds it for long only makes entry fail before a record is
// typed, never lose one.
FileLock database_lock;
// How often the lock is tried again while another program holds it.
constexpr int lock_retry_milliseconds = 20;

// A Ctrl-Break while a record is typed would leave it cut short, and every
// later record framed wrongly: the record is completed with empty values
// and its separator before the program ends.
void complete_interrupted_record()
{
    for (int field = fields_written; field < field_count; ++field)
        write_file_line(book.data_file, "");
    write_file_line(book.data_file, separator_line(book.record_count));
    close_appended_file_whole(book.data_file);
    unlock_file(database_lock);
}

// The new record's closing number follows the separator that ends the file
// as the open for appending has left it, so records appended to a file the
// counter does not belong to stay framed.
void number_new_record(const DatabaseEnding& ending)
{
    if (ending.ends_with_separator)
        book.record_count = static_cast<std::int16_t>(ending.last_number + 1);
    else
        book.record_count = static_cast<std::int16_t>(book.record_count + 1);
    store_text(book.record_count_text, text_from_count(book.record_count));
    if (ending.needs_line_end)
        write_file_text(book.data_file, "\r\n");
}

void show_title()
{
    write_line("Zapis do databazy");
    write_line("-----------------");
}

// The wait for the database's lock, and what was typed during it.
struct LockWait {
    bool waited = false;  // with the first label on the screen
    LineEdit first_value;
};

// Takes the database's lock, waiting up to database_lock_wait_milliseconds
// for another program that holds it, in short waits. The first label is on
// the screen meanwhile and what is typed goes into the first value, shown as
// its line input shows it; keys after its Enter stay queued for the values
// after it. A Ctrl-Break ends the program at once.
int wait_for_database_lock(LockWait& wait)
{
    int result = lock_file(database_lock, book.database_name, 0);
    if (result != dos_lock_violation)
        return result;
    wait.waited = true;
    write_text(field_labels[0]);
    std::int64_t start = monotonic_milliseconds();
    while (result == dos_lock_violation && monotonic_milliseconds() - start < database_lock_wait_milliseconds) {
        if (wait.first_value.ended)
            delay(lock_retry_milliseconds);
        else
            edit_line_within(wait.first_value, lock_retry_milliseconds);
        check_ctrl_break();
        result = lock_file(database_lock, book.database_name, 0);
    }
    return result;
}

// Entry cannot go on. After a wait, the keys typed for the record are thrown
// away, so that none of them becomes a choice of the main menu, and the
// screen says so when there were any.
void report_no_entry(const LockWait& wait)
{
    std::string message = "Do databazy " + book.database_name + " sa neda zapisat!";
    if (!wait.waited) {
        show_failure(message);
        return;
    }
    const LineEdit& typed = wait.first_value;
    bool dropped = typed.ended || !typed.line.empty() || key_arrives_within(0);
    discard_typed_keys();
    clear_screen();
    show_title();
    if (!dropped) {
        show_failure(message);
        return;
    }
    write_line(message);
    show_failure("Zaznam nebol zapisany, napisany text sa zahodil.");
}

// Asks for each field and writes it upper-cased as soon as it is entered;
// the first value is typed on from where the lock wait left it. Gives 0, or
// the code of the first write that failed; then the file holds none of the
// record, so that the records after it stay framed.
int type_record(LockWait& wait)
{
    int result = 0;
    fields_written = 0;
    set_break_hook(complete_interrupted_record);
    for (int field = 0; field < field_count; ++field) {
        if (field > 0 || !wait.waited)
            write_text(field_labels[field]);
        store_text(book.field_values[field], field > 0 ? read_line() : finish_line(wait.first_value));
        store_text(book.upper_buffer, book.field_values[field]);
        upper_case_in_place();
        int written = write_file_line(book.data_file, book.upper_buffer);
        if (result == 0)
            result = written;
        fields_written = field + 1;
    }
    int written = write_file_line(book.data_file, separator_line(book.record_count));
    set_break_hook(nullptr);
    if (result == 0)
        result = written;
    int closed = close_appended_file_whole(book.data_file);
    unlock_file(database_lock);
    return result != 0 ? result : closed;
}

void show_record_as_typed()
{
    clear_screen();
    for (int field = 0; field < field_count; ++field) {
        write_text(field_labels[field]);
        write_line(book.field_values[field]);
    }
}

}  // namespace

Screen enter_record()
{
    clear_screen();
    show_title();
    assign_text_file(book.data_file, book.database_name);
    // The lock comes first: a program that replaced the database while we
    // waited has put a new file under the name, and that is the one to open.
    // Its ending is read before the open, which cuts it where the ending
    // counts it cut.
    LockWait wait;
    int result = wait_for_database_lock(wait);
    DatabaseEnding ending;
    if (result == 0) {
        ending = read_database_ending(book.database_name);
        result = open_text_file_for_appending(book.data_file);
    }
    if (result != 0) {
        unlock_file(database_lock);
        report_no_entry(wait);
        return Screen::main_screen;
    }
    std::int16_t previous_count = book.record_count;
    std::string previous_count_text = book.record_count_text;
    number_new_record(ending);
    int written = type_record(wait);
    if (written != 0) {
        // The record is not in the file: the counter does not claim it.
        book.record_count = previous_count;
        book.record_count_text = previous_count_text;
    }

    show_record_as_typed();
    play_low_click();
    end_line();
    if (written != 0) {
        write_line("Zaznam sa nepodarilo cely zapisat do databazy!");
        play_error_tone();
    }
    write_line("-----------------------------------------");
    write_line("Stlacte nieco...");
    wait_for_key();
    return Screen::main_screen;
}
