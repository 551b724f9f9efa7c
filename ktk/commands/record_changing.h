// Changing records other than by appending (ktk edit and delete): under the
// database's lock from the first read to the last write, the records read
// whole, the file rewritten through database_rewriting (atomic replace, the
// old file kept as a backup), and the sync state beside it kept in step.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ktk/database/database_rewriting.h"
#include "ktk/database/layer_files.h"
#include "ktk/sync_state/sync_state_following.h"
#include "platform/dos_files/file_lock.h"

struct RecordChange {
    LayerFile file;
    FileLock sync_lock;  // where the database is synced: no sync runs meanwhile
    FileLock lock;
    bool locked = false;
    DatabaseSnapshot snapshot;
    FollowedState sync;
};

// Locks the database's sync where it has one (waiting up to 10 s for a sync
// to end) and the database (as long for a record being entered in
// kartoteka), removes the copies left beside it, and reads its records and
// its sync state (each record handed to `each` as it is read). False after
// reporting, with nothing held.
bool open_record_change(RecordChange& change, const std::string& given, const RecordTaker& each = nullptr);

// Reads the database's records alone, without its lock or its sync state,
// for a command that only shows what it would change. False after
// reporting, with nothing held.
bool open_records_to_read(RecordChange& change, const std::string& given, const RecordTaker& each = nullptr);

// The place in the file (from 1) of the record with the number `given`, the
// number that list and kartoteka's search show. False after reporting a
// number that is none, that no record has, or that several have.
bool place_of_record(const RecordChange& change, const std::string& given, std::uint64_t& place);

// Writes the changes, keeps the sync state in step and releases the lock.
// False after reporting; the database is then as it was unless only its sync
// state could not be written. With `merged`, the changes merge each group of
// records (places from 1) into its first, and the state follows the merges.
bool finish_record_change(RecordChange& change, const RecordChanges& changes, RewriteResult& result,
                          const std::vector<std::vector<std::uint64_t>>* merged = nullptr);

// Releases the lock and the file read, changing nothing.
void abandon_record_change(RecordChange& change);

// The field named `name` (UTF-8) as the CSV header names it, case and
// accents aside ("psc", "PSČ" and "Psc" name one field); -1 for none.
int field_named(const std::string& name);

// "Meno, Priezvisko, ..., Poznamky": the names of the fields.
std::string field_list();
