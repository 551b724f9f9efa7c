// ---- Appending records all or nothing --------------------------------------------------------
#include "ktk/database/database_appending.h"

#include "book_files/database_format.h"
#include "ktk/database/companion_files.h"
#include "ktk/text/messages.h"
#include "platform/dos_files/file_copies.h"

namespace {

// Every way out after the lock is taken comes through here, the failures of opening as well as the
// close. A lock that the caller brought along stays held.
void release_lock(DatabaseAppend& append)
{
    if (!append.lock_held_by_caller)
        unlock_file(append.lock);
}

// False after reporting, when a byte 26 before the place where the new
// records go ends the text for every reader (kartoteka's search, list, check,
// sync), so that they would be stored but never read.
bool appended_lines_are_read(const LayerFile& file, const DatabaseEnding& ending)
{
    bool hidden = false;
    // A file that cannot be searched for the mark counts as not appendable: the append is refused
    // rather than risked.
    int result = find_end_mark(file.name, ending.text_length, hidden, file.folder);
    if (result != dos_ok) {
        report_error(file.shown, "cannot be read: " + dos_error_text(result));
        return false;
    }
    if (hidden)
        report_error(file.shown, "has a Ctrl-Z (byte 26) where its text ends for every reader, before its end: "
                                 "records added after it would never be read; nothing changed; ktk check tells "
                                 "where it is");
    return !hidden;
}

}  // namespace

void report_lock_failure(const LayerFile& file, int result)
{
    if (result == dos_lock_violation)
        report_error(file.shown, "another program is writing it (a record being entered in kartoteka?); waited " +
                                     std::to_string(database_lock_wait_seconds) +
                                     " s, nothing changed; try again when it is done");
    else
        report_error(file.shown, "cannot be locked: " + dos_error_text(result));
}

bool lock_database(FileLock& lock, const LayerFile& file)
{
    int locked = lock_file(lock, file.name, database_lock_wait_milliseconds, file.folder);
    if (locked != dos_ok) {
        report_lock_failure(file, locked);
        return false;
    }
    return true;
}

// The lock comes first, since the removal of copies, the last number and the copy to write into
// all rely on no one else writing meanwhile. A failure after locking lets go of the lock again, so
// close_database_append belongs only after a true result.
bool open_database_for_appending(DatabaseAppend& append, std::string_view given, std::uint64_t records_to_add)
{
    if (!layer_file_from_argument(given, append.file) || !is_plain_file(append.file))
        return false;
    int result = append.lock_held_by_caller
                     ? dos_ok
                     : lock_file(append.lock, append.file.name, database_lock_wait_milliseconds, append.file.folder);
    if (result != dos_ok) {
        report_lock_failure(append.file, result);
        return false;
    }
    remove_copies_left(append.file);
    DatabaseEnding ending = read_database_ending(append.file.name, append.file.folder);
    if (!appended_lines_are_read(append.file, ending)) {
        release_lock(append);
        return false;
    }
    if (!ending.ends_with_separator) {
        report_error(append.file.shown, "does not end with a separator line, so the number of a new record is "
                                        "unknown; ktk check tells more");
        release_lock(append);
        return false;
    }
    // A separator numbered n stands after n - 1 records: --9 means 8 held. Going through 16
    // unsigned bits keeps this right once the numbers have turned negative: -32768 gives 32767
    // records, and 0 gives 65535, a full database.
    auto held = static_cast<std::uint16_t>(ending.last_number - 1);
    // The sum is made in 64 bits, so it does not wrap at 65536: 65530 held and 5 more just fit, 6
    // more are refused.
    if (held + records_to_add > most_records) {
        report_error(append.file.shown, "holds " + std::to_string(held) + " records; " +
                                            std::to_string(records_to_add) +
                                            " more would make separator numbers repeat (it takes 65535)");
        release_lock(append);
        return false;
    }
    assign_text_file(append.text, append.file.name, append.file.folder);
    result = open_text_file_for_appending_to_copy(append.text);
    if (result != dos_ok) {
        report_error(append.file.shown, "cannot be written, and is as it was: " + dos_error_text(result));
        release_lock(append);
        return false;
    }
    // Without this the first field of the new record would be joined to the last separator on one
    // line.
    if (ending.needs_line_end)
        write_file_text(append.text, "\r\n");
    // The last separator already carries the number of the first new record, so that record closes
    // with the number after it: after --9 the first record is 9 and its separator is --10. The
    // cast lets 32767 go on to -32768.
    append.next_number = static_cast<std::int16_t>(ending.last_number + 1);
    append.first_number = ending.last_number;
    return true;
}

void append_stored_record(DatabaseAppend& append, const StoredRecord& record)
{
    // A failed write is not noticed here; it comes out when close_database_append closes the text,
    // and the database then stays as it was.
    for (const std::string& value : record)
        write_file_line(append.text, value);
    write_file_line(append.text, separator_line(append.next_number));
    append.next_number = static_cast<std::int16_t>(append.next_number + 1);
}

bool close_database_append(DatabaseAppend& append, bool keep)
{
    int result = dos_ok;
    if (keep)
        result = close_text_file(append.text);
    else
        abandon_text_file(append.text);
    // Only now, with the copy put in place or given up, may another writer get in; letting go
    // earlier would let it read an ending that is about to change.
    release_lock(append);
    if (keep && result != dos_ok) {
        report_error(append.file.shown, "could not be written, and is as it was: " + dos_error_text(result));
        return false;
    }
    // An append given up with `keep` false also returns false, though nothing is reported for it.
    return keep;
}
