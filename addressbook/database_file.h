// The database file: "--1", then for every record its 11 upper-cased field
// lines and a separator line "--" followed by the record's closing number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr char database_extension[] = ".ktk";
inline constexpr std::string_view first_separator_line = "--1";

// "--" followed by the number as text_from_count writes it.
std::string separator_line(std::int16_t number);

// True when `line` is a separator exactly as separator_line writes it; its
// number then goes to `number`.
bool parse_separator_line(std::string_view line, std::int16_t& number);

// Before a database of the current name is created, a file of that name is
// renamed to the first free one of name.bak, name.bak2, name.bak3, ...
// Gives 0 (with `backup_name` empty when there was nothing to keep), or the
// code of the failure that kept the file from being moved.
int keep_existing_database(std::string& backup_name);

// How the database file ends, for appending the next record.
struct DatabaseEnding {
    bool ends_with_separator = false;  // the last line is a separator line
    std::int16_t last_number = 0;      // its number
    bool needs_line_end = false;       // the last line has no line end yet
};

// Reads only the end of the file `name` in the current directory.
DatabaseEnding read_database_ending(std::string_view name);
