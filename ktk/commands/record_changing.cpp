// ---- Records changed in place or removed, under the lock -----------------------------------------
#include "ktk/commands/record_changing.h"

#include <cstdlib>

#include "ktk/database/companion_files.h"
#include "ktk/database/database_appending.h"
#include "ktk/database/sync_lock.h"
#include "ktk/text/messages.h"

bool open_record_change(RecordChange& change, const std::string& given)
{
    if (!layer_file_from_argument(given, change.file) || !is_plain_file(change.file))
        return false;
    if (!lock_sync_where_synced(change.sync_lock, change.file))
        return false;
    if (!lock_database(change.lock, change.file)) {
        unlock_file(change.sync_lock);
        return false;
    }
    change.locked = true;
    remove_copies_left(change.file);
    std::string why;
    if (!read_database_snapshot(change.file.name, change.file.folder, change.snapshot, why)) {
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

bool place_of_record(const RecordChange& change, const std::string& given, std::uint64_t& place)
{
    char* end = nullptr;
    long number = std::strtol(given.c_str(), &end, 10);
    if (given.empty() || *end != '\0' || number < -32768 || number > 32767) {
        report_error(change.file.shown, "\"" + given + "\" is no record number (ktk list shows them)");
        return false;
    }
    std::uint64_t found = 0;
    place = 0;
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

bool finish_record_change(RecordChange& change, const RecordChanges& changes, RewriteResult& result)
{
    int code = rewrite_database(change.file.name, change.file.folder, change.snapshot, changes, result);
    if (code != dos_ok) {
        abandon_record_change(change);
        report_error(change.file.shown, "could not be rewritten, and is as it was: " + dos_error_text(code));
        return false;
    }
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
    change.locked = false;
    unlock_file(change.sync_lock);
}
