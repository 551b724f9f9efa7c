// Whole-file changes of a database, for the commands that change it other
// than by appending (sync; edit and delete; repair): the records read with a
// fingerprint of the bytes they came from, and a new file written from them
// with records rewritten at their place (keeping their separator), records
// removed (the separators renumbered in sequence) and records appended; or
// every line kept as it was, the separators alone renumbered (repair). The
// new file replaces the database atomically, with the old file kept under a
// backup name: a numbered one of the last few (database_backups.h), or for
// repair FILE.bak (.bak2, ...), kept for good. The database itself is never
// written in place. The caller holds the database's lock while it checks the
// fingerprint and rewrites.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ktk/database/stored_record.h"
#include "platform/dos_files/dos_files.h"
#include "platform/dos_files/line_survey.h"

// The number of a record whose separator gives none (ktk list shows "?"):
// no number search shows, so that no number typed picks it.
constexpr std::int32_t no_record_number = INT32_MIN;

// The records of a database as read, in file order (the first at place 1):
// in memory only each one's hash and place in the file, the file itself held
// open to read a record again. The address book only appends to a database
// and every other writer replaces it whole, so the bytes held stay those read.
struct DatabaseSnapshot {
    std::vector<std::uint64_t> hashes;  // of each record's 11 values (hash_of_values)
    std::vector<std::uint64_t> starts;  // where each record's first line begins in the file
    std::vector<std::int32_t> numbers;  // the number search shows for each; no_record_number for none
    // Each record holds a value that import --fit would change (a control
    // character, a to z, more than 126 characters, a leading "-"): a record
    // not typed in record entry, which sync sees fitted.
    std::vector<bool> unfitted;
    std::uint64_t length = 0;       // the bytes they were read from
    std::uint64_t fingerprint = 0;  // a hash of those bytes
    std::int16_t last_number = 0;   // the last separator's number
    LineSurvey held;                // the file, held open since it was read
};

// How many records the snapshot holds.
std::size_t snapshot_records(const DatabaseSnapshot& snapshot);

// Reads record `r` (from 0) again from the file held; false when it cannot
// be read, or no longer holds what was read.
bool snapshot_record(DatabaseSnapshot& snapshot, std::size_t r, StoredRecord& record);

// Lets the file held go.
void close_database_snapshot(DatabaseSnapshot& snapshot);

// Takes each record as a snapshot reads it: its place (from 0) and values.
using RecordTaker = std::function<void(std::size_t r, const StoredRecord& record)>;

// Reads the database `name` in `folder` (a snapshot held before is let go). It must be framed as
// the address book writes it (a separator, then 11 field lines and a
// separator for each record, CR LF line ends, no line over 255 characters,
// no Ctrl-Z): false with `why` otherwise, or when it cannot be read. With
// `each`, every record is handed to it as it is read.
bool read_database_snapshot(const std::string& name, const FileFolder& folder, DatabaseSnapshot& snapshot,
                            std::string& why, const RecordTaker& each = nullptr);

// Whether the file still begins with the bytes of the snapshot; `records`
// gives how many it holds now (more when records were appended since).
bool database_begins_with(const std::string& name, const FileFolder& folder, const DatabaseSnapshot& snapshot,
                          std::uint64_t& records);

struct RecordChanges {
    std::map<std::uint64_t, StoredRecord> replaced;  // by place
    std::set<std::uint64_t> removed;                 // places
    std::vector<StoredRecord> appended;
};

struct RewriteResult {
    std::string backup;            // the name the old file is kept under
    std::uint64_t records = 0;     // records in the new file
    std::int16_t last_number = 0;  // its last separator's number
    // For each place of the old file, the place of its record in the new one
    // (0 for a removed record); appended records follow the old ones.
    std::vector<std::uint64_t> new_place;
};

// Writes the changes (the database must still begin with the snapshot's
// bytes; records appended since are kept after them). Gives 0, or the DOS
// code of the failure that left the database as it was (a folder that takes
// no new file among them).
int rewrite_database(const std::string& name, const FileFolder& folder, const DatabaseSnapshot& snapshot,
                     const RecordChanges& changes, RewriteResult& result);

// What renumbering mends besides the separators: a database whose records
// are all framed (11 lines between separators), however its lines end.
struct Renumbering {
    std::uint64_t records = 0;        // the records it holds
    bool add_last_separator = false;  // the last record's 11 lines lack their closing separator
    bool cut_end_mark = false;        // a byte 26 among the last 128 bytes, cut as appending cuts it
};

// Writes the database with every line as it was, except that separators
// (line 1 and every 12th after it) carry their numbers in sequence, a
// missing last separator is added and a byte 26 is cut off with what follows
// it, as `renumbering` says. Gives 0 with the backup's name, or the code of
// the failure, after which the database is as it was.
int renumber_database(const std::string& name, const FileFolder& folder, const Renumbering& renumbering,
                      std::string& backup);
