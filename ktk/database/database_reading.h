// A database read record by record through the address book's text-file
// reader, as search reads it.
#pragma once

#include <string_view>

#include "book_files/record_framing.h"
#include "ktk/database/layer_files.h"
#include "platform/dos_files/dos_files.h"

struct DatabaseReader {
    LayerFile file;
    TextFile text;
    RecordFraming framing;
};

// Opens the database given on the command line; false after reporting why it
// cannot be read (also when it is no plain file).
bool open_database_for_reading(DatabaseReader& reader, std::string_view given);

// The next record; false after the last. A record that is not framed as the
// address book writes it is taken as it stands, with a warning.
bool next_database_record(DatabaseReader& reader, FramedRecord& record);

// Closes the database; false after reporting a read that failed.
bool close_database_reader(DatabaseReader& reader);

// "record 5", or "the record" when its separator gives no number.
std::string record_title(const FramedRecord& record);
