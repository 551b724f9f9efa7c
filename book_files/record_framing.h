// Records as the database frames them: after the opening separator, 11 field
// lines and a closing separator whose number, less one, is the record's
// number (the number search shows for it). Lines are taken one at a time
// from a source, and at most 11 fields are kept.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "book_files/database_format.h"
#include "book_files/field_table.h"

// Gives the next line of the file (as the text-file reader reads it); false
// at the end.
using LineSource = std::function<bool(std::string& line)>;
// The same for a reader that keeps its lines itself and gives them by the
// block: the next lines in order, valid until the next call; false (or no
// lines) at the end.
using LineBlockSource = std::function<bool(std::vector<std::string_view>& lines)>;

struct FramedRecord {
    std::array<std::string, field_count> fields;  // missing fields are empty
    std::uint64_t first_line = 0;                 // line number of its first field line
    std::uint64_t line_count = 0;                 // lines between its separators
    std::uint64_t closing_line = 0;               // line of its closing separator; 0 when the file ended first
    std::string closing_text;                     // that separator line
    bool number_known = false;                    // false when the separator gives no number in range
    std::int16_t number = 0;                      // the closing number less one; without a closing
                                                  // separator, the opening one's number
};

struct RecordFraming {
    LineSource next_line;
    LineBlockSource next_lines;           // used instead of next_line when set
    std::vector<std::string_view> block;  // the lines next_lines gave,
    std::size_t block_next = 0;           // and the next of them to take
    std::uint64_t lines_read = 0;
    bool started = false;
    bool ended = false;
    // What the first line of the file was.
    bool file_empty = false;
    bool opens_with_separator = false;
    std::string first_line;
    std::string last_separator;  // the separator that opens the next record
    std::string line;            // the line next_line gives
};

// The next record; false after the last.
bool read_record(RecordFraming& framing, FramedRecord& record);
