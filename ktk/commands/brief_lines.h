// Records as one line each (ktk list --brief): number, name (surname
// first), town and telephones, in columns that fit the terminal's width.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "book_files/record_framing.h"

struct BriefLine {
    bool number_known = false;
    std::int16_t number = 0;
    std::uint64_t position = 0;  // in the file, from 1
    std::string name;            // code page 852: "SURNAME FIRST"
    std::string town;
    std::string phones;  // home and work, joined by ", "
};

BriefLine brief_line_of(const FramedRecord& record, std::uint64_t position);

// What a line is ordered by for "name" or "town": the name, or the town and
// then the name, case and accents aside (folded, as find folds), appended to
// `key`. "number" orders by the number, the records without one last. Equal
// ones keep the file's order.
void append_sort_key(std::string& key, const BriefLine& line, const std::string& by);

// The line in UTF-8, with its line end. With `columns` 0 (no terminal) no
// value is cut; else the line takes at most columns - 1 characters.
std::string brief_text(const BriefLine& line, int columns);
