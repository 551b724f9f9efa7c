// Fuzz target: ktk's CSV reader on any bytes.
//
// Input: the bytes of a CSV file. Reading must end, and every contact it
// gives must be storable as record entry stores it (at most 126 characters,
// no line end, no letter a to z); stored in a database, they must frame into
// the same records, in which check finds nothing wrong. Written out again by
// ktk's CSV writer and read back, the contacts must come back the same.
#include <cstdint>
#include <string>

#include "ktk/formats/csv_writer.h"
#include "ktk/text/messages.h"
#include "tests/fuzz/stored_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    silence_messages();
    EmptyFolder folder;
    write_bytes("in.csv", std::string_view(reinterpret_cast<const char*>(data), size));
    bool whole = false;
    std::vector<StoredRecord> records = read_stored("csv", "in.csv", whole);
    if (!whole)
        return 0;
    std::string again;
    append_csv_header(again);
    for (const StoredRecord& record : records) {
        check_storable(record);
        append_csv_record(again, record);
    }
    check_framing(records);
    write_bytes("again.csv", again);
    std::vector<StoredRecord> back = read_stored("csv", "again.csv", whole);
    check_read_back(records, back, whole);
    return 0;
}
