// The lock of a database's sync. ktk sync holds it from its first request to
// its last write, and ktk edit and delete, which keep the sync state in
// step, while they change records: a second sync of the same database
// waits for the first (as a writer waits for the database's lock) instead
// of uploading every new record once more. It is a lock of its own, on the
// file FILE.ktk.sync.lock beside the database (made by the first sync and
// left there): a sync never holds the database's lock while it waits on the
// network, or record entry in kartoteka would wait for the server.
#pragma once

#include <string>

#include "ktk/database/layer_files.h"
#include "platform/dos_files/file_lock.h"

// The lock file's name beside the database `database_name`; empty when it
// would be longer than the file layer takes.
std::string sync_lock_name(const std::string& database_name);

// Takes the lock, waiting as long as for the database's lock; false after
// reporting why it could not be had.
bool lock_sync(FileLock& lock, const LayerFile& database);

// The same for a command that changes records: only where the database has
// a sync state, so that a database never synced gets no lock file.
bool lock_sync_where_synced(FileLock& lock, const LayerFile& database);
