// Records told apart by their 11 stored values, for skipping a contact that
// the database (or the input before it) holds already.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "ktk/database/stored_record.h"

// A 64-bit hash of the values in capitals (hash_in_capitals): records that
// differ only in the case of their letters share a key. Two different
// records share a key with a chance of about n * n / 2^65 for n records: one
// in ten thousand million for the 130,000 records of a full database and a
// full import. The keys are held in a flat table of 8 bytes a slot, so that
// an import of 65,535 contacts holds about a megabyte of them.
struct RecordKeys {
    std::vector<std::uint64_t> slots;  // 0 for a free slot
    std::size_t count = 0;
};

std::uint64_t key_of(const StoredRecord& values);

// Adds the key; false when it was there already.
bool add_record_key(RecordKeys& keys, std::uint64_t key);

// Adds the key of every record of the database given on the command line.
// False after reporting a file that cannot be read.
bool read_record_keys(std::string_view database, RecordKeys& keys);
