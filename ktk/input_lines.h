// The lines of a file to import (a vCard or CSV file, not one of the address
// book's), or of standard input: LF or CR LF line ends, read once, one line
// in memory at a time.
#pragma once

#include <cstdint>
#include <fstream>
#include <istream>
#include <string>
#include <vector>

// Longest line kept; of a longer line only this much is kept (see `cut`): no
// contacts program writes such a line of text.
constexpr std::size_t longest_input_line = 1 << 20;

struct InputLines {
    std::string shown;       // the name given, for messages
    std::ifstream file;      // the file, unless standard input is read
    std::istream* stream = nullptr;
    std::vector<char> buffer;
    std::size_t position = 0;
    std::size_t filled = 0;
    bool data_ended = false;
    std::uint64_t line_number = 0;  // of the line last read
    bool cut = false;        // the last line read was longer than longest_input_line
    bool failed = false;     // a read failed
};

// Opens the file `path` ("-" for standard input). False after reporting a
// file that cannot be opened, or one whose form ktk does not read: UTF-16
// text, or line ends of CR alone.
bool open_input_lines(InputLines& input, const std::string& path, const std::string& shown);

// The next line without its line end (a UTF-8 byte order mark before the
// first is dropped); false at the end or after a failed read.
bool next_input_line(InputLines& input, std::string& line);
