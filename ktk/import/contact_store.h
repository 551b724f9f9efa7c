// The contacts of an import in their stored form, kept between reading the
// input once (a pipe cannot be read twice) and appending them under the
// database's lock: in a temporary file of the system's, which has no name
// and so goes however the program ends. At most 65535 contacts of 11 values
// of at most 126 characters, so it is bounded too.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ktk/database/stored_record.h"

struct ContactStore {
    std::FILE* file = nullptr;
    std::uint64_t count = 0;
    bool failed = false;       // a write or read of the store failed
    std::vector<char> buffer;  // the file's buffer, kept as long as the file
    std::string piece;         // room for the record written or read
};

// False after reporting that no temporary file could be made.
bool open_contact_store(ContactStore& store);

// Adds a contact; its values must be of at most 255 characters.
void add_to_store(ContactStore& store, const StoredRecord& record);

// Makes the contacts added ready to be taken in order; false after reporting
// a store that could not be written.
bool start_taking_from_store(ContactStore& store);

// The next contact; false after the last one, or when a read failed.
bool take_from_store(ContactStore& store, StoredRecord& record);

void close_contact_store(ContactStore& store);
