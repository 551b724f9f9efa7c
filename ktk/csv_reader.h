// Reading CSV (RFC 4180): fields separated by commas, a field in double
// quotes may hold commas, line ends and doubled quotes; LF or CR LF line ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ktk/input_lines.h"

struct CsvReader {
    InputLines input;
    std::string error;           // why reading stopped, when it failed
    std::uint64_t error_line = 0;
};

enum class CsvRead { row, end, failed };

// The next row that is not an empty line, with the line it begins on.
CsvRead read_csv_row(CsvReader& reader, std::vector<std::string>& row, std::uint64_t& line);
