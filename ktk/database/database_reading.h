// A database read record by record through the address book's text-file
// reader, as search reads it. Records framed as the address book writes them
// are framed straight in the reader's block (record_scan.h), any other one
// line by line; both give the same records.
#pragma once

#include <cstdint>
#include <string_view>

#include "book_files/record_framing.h"
#include "ktk/database/layer_files.h"
#include "ktk/database/record_scan.h"
#include "platform/dos_files/dos_files.h"

struct DatabaseReader {
    LayerFile file;
    TextFile text;
    RecordFraming framing;
    RecordScan scan;
    // Where the first two lines that the line-by-line framing took for the
    // record being read begin in the file.
    std::uint64_t line_offsets[2] = {0, 0};
    std::uint64_t lines_taken = 0;
};

// Opens the database given on the command line; false after reporting why it
// cannot be read (also when it is no plain file).
bool open_database_for_reading(DatabaseReader& reader, std::string_view given);

// The next record; false after the last. A record that is not framed as the
// address book writes it is taken as it stands, with a warning.
bool next_database_record(DatabaseReader& reader, FramedRecord& record);

// From now on, next_database_record passes over the records framed as the
// address book writes them in which the probe's text stands in no field line
// (such records give no warnings); every other record is given as before.
void probe_database_records(DatabaseReader& reader, const RecordProbe& probe);

// Where the first field line of the record that next_database_record gave
// last begins in the file (where it would begin, for a record without one).
std::uint64_t database_record_offset(const DatabaseReader& reader);

// Closes the database; false after reporting a read that failed.
bool close_database_reader(DatabaseReader& reader);

// "record 5", or "the record" when its separator gives no number.
std::string record_title(const FramedRecord& record);
