// What import does with each contact read before it is stored: its values
// stored as record entry stores them (or fitted, with --fit), what did not
// fit a field put in Poznamky (--notes-get-the-rest), and contacts with
// nothing storable or already in the database skipped.
#pragma once

#include <string>

#include "ktk/database/record_keys.h"
#include "ktk/formats/contacts.h"
#include "ktk/import/import_summary.h"

struct ImportOptions {
    bool fit = false;
    bool notes_get_the_rest = false;
    bool keep_duplicates = false;
};

struct ImportPreparing {
    ImportOptions options;
    std::string shown;  // the input, for messages
    RecordKeys keys;    // of the records in the database and those taken so far
    ImportSummary summary;
};

enum class Prepared { store, skip, failed };

// `failed` after reporting a value that cannot be stored (without --fit).
Prepared prepare_contact(ImportPreparing& preparing, Contact& contact, StoredRecord& stored);
