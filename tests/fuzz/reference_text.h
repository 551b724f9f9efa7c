// Small reference models of the address book's text rules, written apart from
// the program's own code, so that the fuzz targets can tell what a reader or
// writer should have done with any bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// ---- Text lines ----------------------------------------------------------------

// The longest line text a read gives; the rest of a longer line is skipped.
inline constexpr std::size_t reference_line_limit = 255;

// Every line a reader gets from `bytes` before it is at the end: a byte 26
// ends the data, a CR ends a line (with one LF straight after it), any other
// byte is part of the line, and each text keeps its first 255 characters.
std::vector<std::string> reference_lines(std::string_view bytes);

// Line `index` (from 0) as a reader gets it: empty past the last line.
std::string reference_line(const std::vector<std::string>& lines, std::size_t index);

// The bytes left when a file is opened for appending: cut just before the
// first byte 26 among the last 128 bytes, if there is one.
std::string reference_append_cut(std::string_view bytes);

// The last line of the bytes as stored (whatever a byte 26 earlier on would
// do to a reader), and whether a line end follows it.
struct StoredEnding {
    std::string last_line;
    bool has_line_end = false;
};
StoredEnding reference_stored_ending(std::string_view bytes);

// ---- Numbers -------------------------------------------------------------------

// The value of a counter text: blanks, an optional sign, then decimal digits
// or "$" and hexadecimal digits up to the end. Empty when the text is no
// number; values far outside 16 bits are held at +-100000.
std::optional<long> reference_number(std::string_view text);

bool fits_counter(long value);

// The value as a 16-bit counter wraps it: 32767 + 1 is -32768.
std::int16_t wrapped_counter(long value);

// The number of a separator line written as the program writes it: "--", an
// optional "-", digits without a leading zero ("0" alone allowed), in range.
std::optional<std::int16_t> reference_separator_number(std::string_view line);

// "--" and the counter in plain decimal.
std::string reference_separator(std::int16_t number);

// ---- Characters and paths -------------------------------------------------------

// Only the letters a to z change.
std::string reference_upper_case(std::string_view text);

// True for the bytes the text screen treats as moves rather than glyphs.
bool moves_the_cursor(char c);

// A DOS path as the Linux system sees it, cut to `max_length` characters
// first: "C:" or "c:" is dropped ("C:" alone is "."), "\" becomes "/", and the
// system reads the name only up to a NUL byte. Empty optional for another
// drive; `was_empty` tells whether the path was empty before the NUL cut.
struct SystemPath {
    std::string path;
    bool was_empty = false;
};
std::optional<SystemPath> reference_system_path(std::string_view dos_path, std::size_t max_length);
