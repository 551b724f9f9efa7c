// ---- Keys of records ---------------------------------------------------------------------
#include "ktk/database/record_keys.h"

#include "ktk/database/database_reading.h"

namespace {

constexpr std::size_t first_slots = 1024;

std::size_t slot_of(const std::vector<std::uint64_t>& slots, std::uint64_t key)
{
    std::size_t mask = slots.size() - 1;
    std::size_t at = static_cast<std::size_t>(key ^ (key >> 29)) & mask;
    while (slots[at] != 0 && slots[at] != key)
        at = (at + 1) & mask;
    return at;
}

// Doubles the table when it is half full.
void make_room(RecordKeys& keys)
{
    if (!keys.slots.empty() && (keys.count + 1) * 2 <= keys.slots.size())
        return;
    std::vector<std::uint64_t> old = std::move(keys.slots);
    keys.slots.assign(old.empty() ? first_slots : old.size() * 2, 0);
    for (std::uint64_t key : old)
        if (key != 0)
            keys.slots[slot_of(keys.slots, key)] = key;
}

}  // namespace

std::uint64_t key_of(const StoredRecord& values)
{
    // A contact that differs only in the case of its letters is the same
    // person: an export writes "JáN" as "JÁN", and its import again is no
    // new contact.
    std::uint64_t hash = hash_in_capitals(values);
    return hash == 0 ? 1 : hash;  // 0 marks a free slot
}

bool add_record_key(RecordKeys& keys, std::uint64_t key)
{
    make_room(keys);
    std::size_t at = slot_of(keys.slots, key);
    if (keys.slots[at] == key)
        return false;
    keys.slots[at] = key;
    ++keys.count;
    return true;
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
        add_record_key(keys, key_of(record.fields));
    return close_database_reader(reader);
}
