// Reading CSV (RFC 4180) as spreadsheets write it: fields separated by
// commas, semicolons or tabs, whichever the header line holds most of (or
// that Excel's first line "sep=;" names); a field in double quotes may hold
// separators, line ends and doubled quotes; LF or CR LF line ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ktk/formats/input_lines.h"

struct CsvReader {
    InputLines input;
    std::string error;  // why reading stopped, when it failed
    std::uint64_t error_line = 0;
    char separator = 0;  // found from the first row; 0 before it
};

// The separator of a header line: the one of ",", ";" and a tab that it
// holds most often outside quotes; a comma when it holds none.
char separator_of_header(const std::string& line);

enum class CsvRead { row, end, failed };

// The next row that is not an empty line, with the line it begins on.
CsvRead read_csv_row(CsvReader& reader, std::vector<std::string>& row, std::uint64_t& line);
