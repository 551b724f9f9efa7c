// ---- Reading and writing "konfig.dtb" ---------------------------------------------------
#include "ktk/database/konfig_file.h"

#include "book_files/config_format.h"
#include "book_files/counter_text.h"
#include "ktk/text/messages.h"
#include "platform/dos_files/dos_files.h"

// Reads a three-line configuration file, compares its counter with a given last number and writes
// the file anew when the two differ. KonfigLines carries the opened folder and the other two lines
// from the read to the write, so write_konfig needs one that read_konfig has filled. Failures are
// reported where they occur, and callers get only false.
bool read_konfig(const std::string& given, KonfigLines& konfig)
{
    if (!layer_file_from_argument(given, konfig.file) || !is_plain_file(konfig.file))
        return false;
    TextFile text;
    assign_text_file(text, konfig.file.name, konfig.file.folder);
    int result = open_text_file_for_reading(text);
    if (result == dos_ok) {
        read_file_line(text, konfig.database_name);
        read_file_line(text, konfig.database_dir);
        read_file_line(text, konfig.counter_text);
        // The three reads go unchecked, so the failure kept in the text decides for them together.
        result = text.failure;
    }
    close_text_file(text);
    if (result != dos_ok) {
        report_error(konfig.file.shown, "cannot be read: " + dos_error_text(result));
        return false;
    }
    return true;
}

bool konfig_counter_is(const KonfigLines& konfig, std::int16_t last_number)
{
    std::int16_t count = 0;
    // For a text out of range, the && keeps the 0 that count starts with from matching a
    // last_number of 0.
    return count_unless_out_of_range(konfig.counter_text, count) && count == last_number;
}

bool write_konfig(const KonfigLines& konfig, const std::string& counter_text)
{
    TextFile text;
    int result = write_configuration_file(text, konfig.file.name, konfig.database_name, konfig.database_dir,
                                          counter_text, konfig.file.folder);
    if (result != dos_ok) {
        report_error(konfig.file.shown, "could not be written, and is as it was: " + dos_error_text(result));
        return false;
    }
    return true;
}

bool keep_counter_in_step(const std::string& given, std::int16_t last_number, bool& written)
{
    // Set first, so that a failed read and a counter that already matches both leave it false.
    written = false;
    KonfigLines konfig;
    if (!read_konfig(given, konfig))
        return false;
    if (konfig_counter_is(konfig, last_number))
        return true;
    written = write_konfig(konfig, text_from_count(last_number));
    return written;
}
