// The address book's whole working state: one global record that every
// screen reads and changes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "book_files/field_table.h"
#include "platform/dos_files/dos_files.h"

// Texts of the state hold at most this many characters; a longer value keeps
// its first ones.
constexpr std::size_t max_text_length = 255;

struct BookState {
    std::string database_name;                          // database file name, ".ktk" included
    std::string database_dir;                           // database directory as typed or read
    std::int16_t record_count = 0;                      // number of the last separator written
    std::string record_count_text;                      // the counter as saved
    std::uint16_t io_status = 0;                        // result of the last examined file operation
    std::string line_buffer;                            // line last read from a file
    std::string upper_buffer;                           // upper-cased copy of a typed value
    std::array<std::string, field_count> field_values;  // record being entered, as typed
    std::string search_term;                            // search term as typed
    std::int16_t record_number = 0;                     // record that search shows
    std::string record_number_text;
    std::uint8_t last_key = 0;  // key last read by a single-key wait
    std::uint16_t clock_hour = 0;
    std::uint16_t clock_minute = 0;
    std::uint16_t clock_second = 0;
    std::uint16_t clock_hundredths = 0;
    TextFile data_file;  // the one file handle
};

extern BookState book;

// Stores `value` into a text of the state, keeping its first 255 characters.
void store_text(std::string& text, std::string_view value);

// Empties every text, zeroes every number and closes the file handle.
void reset_book_state();
