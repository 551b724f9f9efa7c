// What the fuzz targets of ktk's import readers share: all the contacts of a
// file, the check that each is storable as record entry stores it, and the
// check that the database they would be stored in frames them as they are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "book_files/database_format.h"
#include "book_files/record_framing.h"
#include "ktk/database/database_check.h"
#include "ktk/formats/contact_files.h"
#include "ktk/formats/contact_formats.h"
#include "platform/dos_files/dos_files.h"
#include "tests/fuzz/fuzz_support.h"

// More contacts than any input of the fuzzer's size gives, but for an input
// that stands for a large one: past it the targets check no further.
constexpr std::size_t most_contacts_checked = 1000;

// Every contact of the file `name` in the folder; `whole` false when the
// reader stopped at an error or at most_contacts_checked.
inline std::vector<StoredRecord> read_stored(const std::string& format, const std::string& name, bool& whole)
{
    std::vector<StoredRecord> records;
    whole = for_each_contact(format, in_folder(name).string(), name, [&](const StoredRecord& record) {
        records.push_back(record);
        return records.size() < most_contacts_checked;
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
inline void check_read_back(const std::vector<StoredRecord>& records, const std::vector<StoredRecord>& back, bool whole)
{
    check(whole, "what ktk wrote of the contacts could not be read back");
    check(back.size() == records.size(), "what ktk wrote gives another number of contacts");
    for (std::size_t i = 0; i < back.size(); ++i)
        for (std::size_t field = 0; field < back[i].size(); ++field)
            check_equal(records[i][field], back[i][field], "a value written out came back changed");
}

// The contacts stored in a new database as import stores them, read back by
// the text-file reader as list and search frame it: the same records under
// the numbers 1, 2, ..., and nothing that check finds wrong.
inline void check_framing(const std::vector<StoredRecord>& records)
{
    if (records.empty())
        return;
    std::string bytes = "--1\r\n";
    for (std::size_t i = 0; i < records.size(); ++i) {
        for (const std::string& value : records[i])
            bytes += value + "\r\n";
        bytes += separator_line(static_cast<std::int16_t>(i + 2)) + "\r\n";
    }
    write_bytes("framed.ktk", bytes);

    TextFile text;
    assign_text_file(text, "framed.ktk");
    check(open_text_file_for_reading(text) == dos_ok, "the stored records could not be opened");
    RecordFraming framing;
    framing.next_line = [&text](std::string& line) {
        if (text_file_at_end(text))
            return false;
        read_file_line(text, line);
        return true;
    };
    FramedRecord record;
    std::size_t count = 0;
    while (read_record(framing, record)) {
        check(count < records.size(), "the stored records frame into more records than were stored");
        check(record.line_count == field_count && record.closing_line != 0, "a stored record is framed short");
        check(record.number_known && record.number == static_cast<std::int16_t>(count + 1),
              "a stored record is framed under another number");
        for (std::size_t field = 0; field < record.fields.size(); ++field)
            check_equal(records[count][field], record.fields[field], "a stored value is read back changed");
        ++count;
    }
    close_text_file(text);
    check(count == records.size(), "the stored records frame into fewer records than were stored");

    LayerFile file{"framed.ktk", FileFolder{}, "framed.ktk"};
    CheckResult result;
    check(check_database(
              file, [](std::uint64_t, const std::string&, bool) {}, result),
          "check could not read the stored records");
    check(result.problems == 0, "check finds a problem in the records as they were stored");
}
