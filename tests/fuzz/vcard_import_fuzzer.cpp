// Fuzz target: ktk's vCard reader on any bytes.
//
// Input: the bytes of a vCard file. Reading must end, and every contact it
// gives must be storable as record entry stores it: 11 values of at most 126
// characters, none with a line end or a letter a to z. Written out again as
// vCards by ktk's writer and read back, the contacts must come back the same.
#include <cstdint>
#include <string>
#include <vector>

#include "ktk/contact_files.h"
#include "ktk/messages.h"
#include "ktk/vcard_writer.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::vector<StoredRecord> read_all(const std::string& name, bool& whole)
{
    std::vector<StoredRecord> records;
    whole = for_each_contact("vcard", in_folder(name).string(), name, [&](const StoredRecord& record) {
        records.push_back(record);
        return true;
    });
    return records;
}

void check_stored(const StoredRecord& record)
{
    for (const std::string& value : record) {
        check(value.size() <= 126, "a stored value is longer than 126 characters");
        for (char c : value) {
            check(c != '\r' && c != '\n', "a stored value holds a line end");
            check(c < 'a' || c > 'z', "a stored value holds a lower-case letter a to z");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    silence_messages();
    EmptyFolder folder;
    write_bytes("in.vcf", std::string_view(reinterpret_cast<const char*>(data), size));
    bool whole = false;
    std::vector<StoredRecord> records = read_all("in.vcf", whole);
    if (!whole)
        return 0;
    std::string again;
    for (const StoredRecord& record : records) {
        check_stored(record);
        append_vcard(again, record);
    }
    write_bytes("again.vcf", again);
    std::vector<StoredRecord> back = read_all("again.vcf", whole);
    check(whole, "the vCards ktk wrote could not be read back");
    check(back.size() == records.size(), "the vCards ktk wrote give another number of contacts");
    for (std::size_t i = 0; i < back.size(); ++i)
        for (std::size_t field = 0; field < back[i].size(); ++field)
            check_equal(records[i][field], back[i][field], "a value written as a vCard came back changed");
    return 0;
}
