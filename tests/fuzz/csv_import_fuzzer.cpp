// Fuzz target: ktk's CSV reader on any bytes.
//
// Input: the bytes of a CSV file. Reading must end, and every contact it
// gives must be storable as record entry stores it (at most 126 characters,
// no line end, no letter a to z). Written out again by ktk's CSV writer and
// read back, the contacts must come back the same.
#include <cstdint>
#include <string>
#include <vector>

#include "ktk/contact_files.h"
#include "ktk/csv_writer.h"
#include "ktk/messages.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::vector<StoredRecord> read_all(const std::string& name, bool& whole)
{
    std::vector<StoredRecord> records;
    whole = for_each_contact("csv", in_folder(name).string(), name, [&](const StoredRecord& record) {
        records.push_back(record);
        return true;
    });
    return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    silence_messages();
    EmptyFolder folder;
    write_bytes("in.csv", std::string_view(reinterpret_cast<const char*>(data), size));
    bool whole = false;
    std::vector<StoredRecord> records = read_all("in.csv", whole);
    if (!whole)
        return 0;
    std::string again;
    append_csv_header(again);
    for (const StoredRecord& record : records) {
        for (const std::string& value : record) {
            check(value.size() <= 126, "a stored value is longer than 126 characters");
            for (char c : value) {
                check(c != '\r' && c != '\n', "a stored value holds a line end");
                check(c < 'a' || c > 'z', "a stored value holds a lower-case letter a to z");
            }
        }
        append_csv_record(again, record);
    }
    write_bytes("again.csv", again);
    std::vector<StoredRecord> back = read_all("again.csv", whole);
    check(whole, "the CSV ktk wrote could not be read back");
    check(back.size() == records.size(), "the CSV ktk wrote gives another number of contacts");
    for (std::size_t i = 0; i < back.size(); ++i)
        for (std::size_t field = 0; field < back[i].size(); ++field)
            check_equal(records[i][field], back[i][field], "a value written as CSV came back changed");
    return 0;
}
