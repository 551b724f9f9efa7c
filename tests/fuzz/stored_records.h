// What the fuzz targets of ktk's import readers share: all the contacts of a
// file, and the check that each is storable as record entry stores it.
#pragma once

#include <string>
#include <vector>

#include "ktk/contact_files.h"
#include "tests/fuzz/fuzz_support.h"

// Every contact of the file `name` in the folder; `whole` false when the
// reader stopped at an error.
inline std::vector<StoredRecord> read_stored(const std::string& format, const std::string& name, bool& whole)
{
    std::vector<StoredRecord> records;
    whole = for_each_contact(format, in_folder(name).string(), name, [&](const StoredRecord& record) {
        records.push_back(record);
        return true;
    });
    return records;
}

// 11 values of at most 126 characters, none with a line end or a letter a to z.
inline void check_storable(const StoredRecord& record)
{
    for (const std::string& value : record) {
        check(value.size() <= 126, "a stored value is longer than 126 characters");
        for (char c : value) {
            check(c != '\r' && c != '\n', "a stored value holds a line end");
            check(c < 'a' || c > 'z', "a stored value holds a lower-case letter a to z");
        }
    }
}

// The contacts read back from what ktk wrote of them must be the same.
inline void check_read_back(const std::vector<StoredRecord>& records, const std::vector<StoredRecord>& back,
                            bool whole)
{
    check(whole, "what ktk wrote of the contacts could not be read back");
    check(back.size() == records.size(), "what ktk wrote gives another number of contacts");
    for (std::size_t i = 0; i < back.size(); ++i)
        for (std::size_t field = 0; field < back[i].size(); ++field)
            check_equal(records[i][field], back[i][field], "a value written out came back changed");
}
