// ---- Records changed in place or removed, under the lock -----------------------------------------
#include "ktk/commands/record_changing.h"

#include <cctype>
#include <cstdlib>

#include "ktk/database/companion_files.h"
#include "ktk/database/database_appending.h"
#include "ktk/database/sync_lock.h"
#include "ktk/text/accent_folding.h"
#include "ktk/text/messages.h"

// Carries one change to a database from opening to closing in a RecordChange that the functions
// share. open_record_change fills it with the locks, the records and the sync state;
// place_of_record looks a typed number up in those records; finish_record_change writes, then lets
// go of everything, also on failure. A caller that stops in between calls abandon_record_change.
// What open_records_to_read opens has no lock and no sync state, so it is abandoned, not finished.
bool open_record_change(RecordChange& change, const std::string& given, const RecordTaker& each)
{
    if (!layer_file_from_argument(given, change.file) || !is_plain_file(change.file))
        return false;
    // The sync lock comes before the database's, the order run_sync takes them in, so that neither
    // command holds the lock the other waits for.
    if (!lock_sync_where_synced(change.sync_lock, change.file))
        return false;
    if (!lock_database(change.lock, change.file)) {
        unlock_file(change.sync_lock);
        return false;
    }
    change.locked = true;
    remove_copies_left(change.file);
    std::string why;
    // The records go to `each` before the sync state below is read, so a caller must drop what it
    // gathered when this function returns false.
    if (!read_database_snapshot(change.file.name, change.file.folder, change.snapshot, why, each)) {
        report_error(change.file.shown, why + "; nothing was changed");
        abandon_record_change(change);
        return false;
    }
    if (!read_state_to_follow(change.file, change.sync)) {
        report_error(change.file.shown, "nothing was changed: its sync state must be sound first");
        abandon_record_change(change);
        return false;
    }
    return true;
}

bool open_records_to_read(RecordChange& change, const std::string& given, const RecordTaker& each)
{
    if (!layer_file_from_argument(given, change.file) || !is_plain_file(change.file))
        return false;
    std::string why;
    if (!read_database_snapshot(change.file.name, change.file.folder, change.snapshot, why, each)) {
        report_error(change.file.shown, why);
        abandon_record_change(change);
        return false;
    }
    return true;
}

bool place_of_record(const RecordChange& change, const std::string& given, std::uint64_t& place)
{
    char* end = nullptr;
    long number = std::strtol(given.c_str(), &end, 10);
    // An empty text would pass as 0, so it is refused by itself. "12a" stops strtol at the a, and
    // a number too big for a long comes back as the limit of long, outside the 16-bit range.
    if (given.empty() || *end != '\0' || number < -32768 || number > 32767) {
        report_error(change.file.shown, "\"" + given + "\" is no record number (ktk list shows them)");
        return false;
    }
    std::uint64_t found = 0;
    place = 0;
    // Runs to the end to count doubles: with the numbers 1, 2, 2 a given 2 leaves `found` at 2 and
    // is refused, since either record could be meant.
    for (std::size_t r = 0; r < change.snapshot.numbers.size(); ++r)
        if (change.snapshot.numbers[r] == number) {
            ++found;
            place = r + 1;
        }
    if (found == 1)
        return true;
    if (found == 0)
        report_error(change.file.shown, "holds no record " + given + " (ktk list shows the numbers)");
    else
        report_error(change.file.shown, std::to_string(found) + " records have the number " + given +
                                            ", as its separators are out of sequence; ktk repair renumbers them");
    return false;
}

bool finish_record_change(RecordChange& change, const RecordChanges& changes, RewriteResult& result,
                          const std::vector<std::vector<std::uint64_t>>* merged)
{
    int code = rewrite_database(change.file.name, change.file.folder, change.snapshot, changes, result);
    if (code != dos_ok) {
        abandon_record_change(change);
        report_error(change.file.shown, "could not be rewritten, and is as it was: " + dos_error_text(code));
        return false;
    }
    // Following the change reads the snapshot, so it is closed only after this, and the state is
    // written before the locks go.
    if (merged != nullptr)
        follow_merges(change.sync, change.snapshot, changes, result, *merged);
    else
        follow_rewrite(change.sync, change.snapshot, changes, result);
    bool followed = write_followed_state(change.file, change.sync);
    abandon_record_change(change);
    return followed;
}

void abandon_record_change(RecordChange& change)
{
    close_database_snapshot(change.snapshot);
    if (change.locked)
        unlock_file(change.lock);
    // Cleared so that a second call does not unlock the database again.
    change.locked = false;
    unlock_file(change.sync_lock);
}

namespace {

// Lower case, accents folded.
std::string folded_field_name(const std::string& utf8)
{
    std::string folded;
    if (!folded_from_utf8(utf8, folded))
        return {};
    // Folding comes first because tolower takes one byte at a time: "PSČ" becomes "PSC", then
    // "psc". The cast keeps negative chars out of tolower, which is undefined for them.
    for (char& c : folded)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

}  // namespace

int field_named(const std::string& name)
{
    std::string wanted = folded_field_name(name);
    for (int field = 0; field < field_count; ++field)
        if (wanted == folded_field_name(std::string(field_name(field))))
            return field;
    return -1;
}

std::string field_list()
{
    std::string names;
    for (int field = 0; field < field_count; ++field)
        names += std::string(field == 0 ? "" : ", ") + std::string(field_name(field));
    return names;
}
