// Records told apart by their 11 stored values, for skipping a contact that
// the database (or the input before it) holds already.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_set>

#include "ktk/contact_files.h"

// Two 64-bit hashes of the values: two different records give the same key
// with a chance far below that of a disk error.
struct RecordKey {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    bool operator==(const RecordKey& other) const { return first == other.first && second == other.second; }
};

struct RecordKeyHash {
    std::size_t operator()(const RecordKey& key) const { return static_cast<std::size_t>(key.first); }
};

using RecordKeys = std::unordered_set<RecordKey, RecordKeyHash>;

RecordKey key_of(const StoredRecord& values);

// Adds the key of every record of the database given on the command line.
// False after reporting a file that cannot be read.
bool read_record_keys(std::string_view database, RecordKeys& keys);
