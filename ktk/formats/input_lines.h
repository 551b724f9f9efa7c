// The lines of a file to import (a vCard or CSV file, not one of the address
// book's), or of standard input: LF or CR LF line ends, read once, one line
// in memory at a time.
#pragma once

#include <cstdint>
#include <fstream>
#include <istream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/codepage/charset_stream.h"

// Longest line kept; of a longer line only this much is kept (see `cut`): no
// contacts program writes such a line of text.
constexpr std::size_t longest_input_line = 1 << 20;
// Longest line read at all: the rest of a cut line is skipped when the next
// line is asked for (a picture's value, which nobody keeps), and a line
// longer than this fails the reading there (`too_long`), so that an endless
// input (/dev/zero) ends at its first line instead of never.
constexpr std::uint64_t longest_skipped_line = std::uint64_t{64} << 20;

struct InputLines {
    std::string shown;   // the name given, for messages
    std::ifstream file;  // the file, unless standard input is read
    std::istream* stream = nullptr;
    std::istringstream text;  // a text in memory, for open_input_text
    std::vector<char> buffer;
    std::size_t position = 0;
    std::size_t filled = 0;
    bool data_ended = false;
    std::uint64_t line_number = 0;  // of the line last read
    bool cut = false;               // the last line read was longer than longest_input_line
    bool failed = false;            // a read failed
    bool too_long = false;          // it failed at a line longer than longest_skipped_line
    std::uint64_t taken = 0;        // bytes of text taken before those in the buffer
    // The input in another character set, read through a conversion into UTF-8.
    bool converting = false;
    std::string charset;
    CharsetStream conversion;
    std::vector<char> raw;
    bool not_in_charset = false;  // a byte sequence that is no character of `charset`
};

// Opens the file `path` ("-" for standard input), whose text is in the
// character set `charset` (iconv's names; UTF-8 when it is empty, UTF-16
// when the file begins with its byte order mark). False after reporting a
// file that cannot be opened, a character set the C library knows not, or
// a form ktk does not read: UTF-16 text without its mark, or line ends of
// CR alone.
bool open_input_lines(InputLines& input, const std::string& path, const std::string& shown,
                      const std::string& charset = "");

// Closes the conversion, if any (the file closes with the struct).
void close_input_lines(InputLines& input);

// Reads the lines of `text` instead of a file's (a card a server sent).
void open_input_text(InputLines& input, std::string text, const std::string& shown);

// The next line without its line end (a UTF-8 byte order mark before the
// first is dropped); false at the end or after a failed read. Of a line
// longer than longest_input_line, only that much is read (`cut`): the rest
// is skipped by the next call, which fails the reading when the line is
// longer than longest_skipped_line.
bool next_input_line(InputLines& input, std::string& line);

// How many bytes of text (UTF-8, after a conversion) have been taken so far,
// the skipped rests of lines among them.
std::uint64_t input_bytes_taken(const InputLines& input);

// Why reading stopped after next_input_line gave false with `failed` set.
std::string input_failure_text(const InputLines& input);
