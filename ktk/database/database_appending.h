// Appending records to a database all or nothing: under the database's lock,
// into a copy that replaces the database only when every record is in it.
#pragma once

#include <cstdint>
#include <string_view>

#include "book_files/database_format.h"
#include "ktk/database/layer_files.h"
#include "ktk/database/stored_record.h"
#include "platform/dos_files/dos_files.h"
#include "platform/dos_files/file_lock.h"

// The most records a database can hold before its separator numbers, 16-bit
// and counted on from "--1", come round to a number it already holds.
constexpr std::uint32_t most_records = 65535;

struct DatabaseAppend {
    LayerFile file;
    FileLock lock;
    TextFile text;
    std::int16_t next_number = 0;      // the closing number of the next record
    std::int16_t first_number = 0;     // the number of the first record added
    bool lock_held_by_caller = false;  // the caller has `lock` already, and keeps it
};

// Locks the database (waiting for a writer as long as record entry does,
// unless the caller holds the lock), removes the copies left beside it and
// opens its copy for `records_to_add` new records. False after reporting why
// not (a folder that takes no new file among the reasons: the database
// itself is never written over).
bool open_database_for_appending(DatabaseAppend& append, std::string_view given, std::uint64_t records_to_add);

// Writes a record's 11 lines and its separator.
void append_stored_record(DatabaseAppend& append, const StoredRecord& record);

// With `keep`, puts the copy in the database's place; without, or when a
// write failed, leaves the database as it was. Releases the lock it took. False
// after reporting a failure.
bool close_database_append(DatabaseAppend& append, bool keep);

// Reports that the lock could not be had, or another failure of lock_file.
void report_lock_failure(const LayerFile& file, int result);

// Takes the database's lock, waiting as long as record entry may hold it;
// false after reporting why it could not be had.
bool lock_database(FileLock& lock, const LayerFile& file);
