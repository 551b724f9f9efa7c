// ---- The lock of a database's sync -------------------------------------------------------------
#include "ktk/database/sync_lock.h"

#include "book_files/database_format.h"
#include "ktk/database/companion_files.h"
#include "ktk/text/messages.h"
#include "platform/dos_files/file_facts.h"

std::string sync_lock_name(const std::string& database_name)
{
    std::string name = database_name + ".sync.lock";
    // A name too long is given as empty, never shortened, since a shortened one could be that of
    // another file; lock_sync turns the empty name into an error.
    return name.size() > dos_name_length ? std::string() : name;
}

bool lock_sync(FileLock& lock, const LayerFile& database)
{
    std::string name = sync_lock_name(database.name);
    if (name.empty()) {
        report_error(database.shown, "the name is too long for its sync files beside it (" +
                                         std::to_string(dos_name_length) + " characters)");
        return false;
    }
    int result = lock_lock_file(lock, name, database_lock_wait_milliseconds, database.folder);
    // A lock still held after the wait is reported against the database, as trying again may help;
    // other failures name the lock file itself.
    if (result == dos_lock_violation)
        report_error(database.shown, "another ktk is syncing it, or editing or deleting its records; waited " +
                                         std::to_string(database_lock_wait_seconds) +
                                         " s, nothing changed; try again when it is done");
    else if (result != dos_ok)
        report_error(name, "cannot be locked: " + dos_error_text(result));
    return result == dos_ok;
}

// True means that the caller may go on, not that `lock` is held: without a state file it is left
// untouched.
bool lock_sync_where_synced(FileLock& lock, const LayerFile& database)
{
    std::string state = sync_state_name(database.name);
    FileFacts facts;
    // Only a state file known to be missing skips the lock; if its facts cannot be read for
    // another reason, the lock is still taken.
    if (state.empty() || read_file_facts(state, facts, database.folder) == dos_file_not_found)
        return true;
    return lock_sync(lock, database);
}
