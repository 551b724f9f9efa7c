// Fuzz target: ktk's vCard reader on any bytes.
//
// Input: the bytes of a vCard file. Reading must end, and every contact it
// gives must be storable as record entry stores it: 11 values of at most 126
// characters, none with a line end or a letter a to z. Written out again as
// vCards by ktk's writer and read back, the contacts must come back the same.
#include <cstdint>
#include <string>

#include "ktk/messages.h"
#include "ktk/vcard_writer.h"
#include "tests/fuzz/stored_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    silence_messages();
    EmptyFolder folder;
    write_bytes("in.vcf", std::string_view(reinterpret_cast<const char*>(data), size));
    bool whole = false;
    std::vector<StoredRecord> records = read_stored("vcard", "in.vcf", whole);
    if (!whole)
        return 0;
    std::string again;
    for (const StoredRecord& record : records) {
        check_storable(record);
        append_vcard(again, record);
    }
    write_bytes("again.vcf", again);
    std::vector<StoredRecord> back = read_stored("vcard", "again.vcf", whole);
    check_read_back(records, back, whole);
    return 0;
}
