// ---- Keys of records ---------------------------------------------------------------------
#include "ktk/record_keys.h"

#include "ktk/database_reading.h"

namespace {

void add_bytes(std::uint64_t& hash, std::string_view bytes, std::uint64_t prime)
{
    for (char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= prime;
    }
}

}  // namespace

RecordKey key_of(const StoredRecord& values)
{
    RecordKey key{1469598103934665603ULL, 0x9E3779B97F4A7C15ULL};
    for (const std::string& value : values) {
        // Each value ends with a byte that no stored value holds.
        add_bytes(key.first, value, 1099511628211ULL);
        add_bytes(key.first, std::string_view("\n", 1), 1099511628211ULL);
        add_bytes(key.second, value, 0x100000001B3ULL * 31 + 2);
        add_bytes(key.second, std::string_view("\n", 1), 0x100000001B3ULL * 31 + 2);
    }
    return key;
}

bool read_record_keys(std::string_view database, RecordKeys& keys)
{
    DatabaseReader reader;
    if (!open_database_for_reading(reader, database))
        return false;
    // Read as framing gives the records, without the warnings of a listing:
    // appending tells what matters of a damaged file.
    FramedRecord record;
    while (read_record(reader.framing, record))
        keys.insert(key_of(record.fields));
    return close_database_reader(reader);
}
