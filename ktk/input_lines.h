// The lines of a file to import (a vCard or CSV file, not one of the address
// book's): LF or CR LF line ends, one line in memory at a time.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

// Longest line taken; a longer one is no text a contacts program writes.
constexpr std::size_t longest_input_line = 1 << 20;

struct InputLines {
    std::string shown;       // the name given, for messages
    std::ifstream stream;
    std::istringstream text;  // the lines of a text in memory (open_input_text)
    bool from_text = false;
    std::uint64_t line_number = 0;   // of the line last read
    bool too_long = false;   // the last line read was longer than longest_input_line
    bool failed = false;     // a read failed
};

// False after reporting when the file cannot be opened.
bool open_input_lines(InputLines& input, const std::string& path, const std::string& shown);

// Reads the lines of `text` instead of a file's (a card a server sent).
void open_input_text(InputLines& input, std::string text, const std::string& shown);

// The next line without its line end (a UTF-8 byte order mark before the
// first is dropped); false at the end, after a failed read, or at a line too long.
bool next_input_line(InputLines& input, std::string& line);
