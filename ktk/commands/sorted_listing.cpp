// ---- ktk list --sort ----------------------------------------------------------------------
#include "ktk/commands/sorted_listing.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

#include "ktk/commands/brief_lines.h"
#include "ktk/commands/record_blocks.h"
#include "ktk/text/terminal_output.h"

namespace {

// A record as it is ordered, and where to read it again: its field lines
// begin at `offset`, within the `span` bytes up to where the next record
// begins (at most one read's block: longer lines are read on past it).
struct SortedRecord {
    std::uint64_t offset = 0;
    std::uint32_t key_start = 0;  // in the keys, whose pieces lie one after the other
    std::uint32_t position = 0;   // in the file, from 1
    std::uint16_t span = 0;
    std::uint16_t key_length = 0;
    std::int16_t number = 0;
    std::uint8_t field_lines = 0;
    bool number_known = false;
};

// The keys in pieces of 64 KiB, none of them split (a key is at most about
// 511 bytes), and the records in a deque: neither is ever copied to grow,
// so that memory holds each only once.
constexpr std::size_t key_piece = 65536;

struct SortedRecords {
    std::deque<SortedRecord> records;
    std::vector<std::string> keys;
};

std::string_view key_of(const SortedRecords& sorted, const SortedRecord& record)
{
    return std::string_view(sorted.keys[record.key_start / key_piece])
        .substr(record.key_start % key_piece, record.key_length);
}

// Adds the key of the line to the keys, into the last piece where it fits.
void add_key(SortedRecords& sorted, const BriefLine& line, const std::string& by, SortedRecord& entry)
{
    std::string key;
    append_sort_key(key, line, by);
    if (sorted.keys.empty() || sorted.keys.back().size() + key.size() > key_piece) {
        sorted.keys.emplace_back();
        sorted.keys.back().reserve(key_piece);
    }
    std::string& piece = sorted.keys.back();
    entry.key_start = static_cast<std::uint32_t>((sorted.keys.size() - 1) * key_piece + piece.size());
    entry.key_length = static_cast<std::uint16_t>(key.size());
    piece += key;
}

void order(SortedRecords& sorted, const std::string& by)
{
    auto by_number = [](const SortedRecord& a, const SortedRecord& b) {
        if (a.number_known != b.number_known)
            return a.number_known;  // a record whose separator gives no number comes last
        if (a.number != b.number)
            return a.number < b.number;
        return a.position < b.position;
    };
    auto by_key = [&sorted](const SortedRecord& a, const SortedRecord& b) {
        int compared = key_of(sorted, a).compare(key_of(sorted, b));
        return compared != 0 ? compared < 0 : a.position < b.position;
    };
    if (by == "number")
        std::sort(sorted.records.begin(), sorted.records.end(), by_number);
    else
        std::sort(sorted.records.begin(), sorted.records.end(), by_key);
}

// Reads every record for its key and its place; the warnings of the
// records come now, as they are met.
void read_keys(DatabaseReader& reader, const std::string& by, SortedRecords& sorted)
{
    FramedRecord record;
    std::uint32_t position = 0;
    while (next_database_record(reader, record)) {
        SortedRecord entry;
        entry.offset = database_record_offset(reader);
        entry.span = static_cast<std::uint16_t>(
            std::min<std::uint64_t>(text_read_offset(reader.text) - entry.offset, UINT16_MAX));
        entry.position = ++position;
        entry.number = record.number;
        entry.number_known = record.number_known;
        entry.field_lines = static_cast<std::uint8_t>(std::min<std::uint64_t>(record.line_count, field_count));
        if (by != "number")
            add_key(sorted, brief_line_of(record, position), by, entry);
        sorted.records.push_back(entry);
    }
}

// Reads the record's field lines again, where the first reading found them.
bool read_again(DatabaseReader& reader, const SortedRecord& entry, FramedRecord& record)
{
    for (std::string& field : record.fields)
        field.clear();
    record.number = entry.number;
    record.number_known = entry.number_known;
    if (entry.field_lines == 0)
        return true;
    if (seek_text_file(reader.text, entry.offset, entry.span) != dos_ok)
        return false;
    for (std::size_t field = 0; field < entry.field_lines; ++field)
        if (read_file_line(reader.text, record.fields[field]) != dos_ok)
            return false;
    return true;
}

}  // namespace

bool print_sorted_records(DatabaseReader& reader, const std::string& by, bool brief, int columns)
{
    SortedRecords sorted;
    read_keys(reader, by, sorted);
    order(sorted, by);
    FramedRecord record;
    std::string pending;
    constexpr std::size_t printed_piece = 65536;
    for (const SortedRecord& entry : sorted.records) {
        if (!read_again(reader, entry, record))
            return false;
        if (brief)
            pending += brief_text(brief_line_of(record, entry.position), columns);
        else
            append_record_block(pending, record, columns);
        if (pending.size() >= printed_piece) {
            print_text(pending);
            pending.clear();
        }
    }
    print_text(pending);
    return true;
}
