// The fields of the lines of ktk sync's files (the state and the settings):
// separated by a tab; in a field a backslash, a tab, a line end and any
// other control character are written \\ \t \n \r \xHH. Hashes are 11
// characters of base64url (RFC 4648, without padding; the state's first
// form had 16 hexadecimal digits), numbers decimal. And the opening of
// these files to be read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos_files/line_survey.h"

// The most fields a line of these files has.
constexpr std::size_t most_line_fields = 24;

// A line cut at its tabs; `count` fields, a line with more than
// most_line_fields counted but not kept beyond them.
struct LineFields {
    std::string_view field[most_line_fields];
    std::size_t count = 0;
};

void split_fields(std::string_view line, LineFields& fields);

// A setting's line, KEY and VALUE: its key (a view into `line`) and its
// value read back; false, with why, for a line that is no setting.
bool setting_from_line(std::string_view line, std::string_view& key, std::string& value, std::string& why);

// A field written with its escapes, appended to `out`.
void append_escaped(std::string& out, std::string_view text);

// A field read back; false for an escape that none writes.
bool unescape_field(std::string_view field, std::string& out);

// A hash as 11 characters of base64url, appended to `out`, and read back.
void append_hash(std::string& out, std::uint64_t value);
bool hash_from_field(std::string_view field, std::uint64_t& value);

// A hash as 16 hexadecimal digits (the state's first form).
bool hex_hash_from_field(std::string_view field, std::uint64_t& value);

// Bytes as base64url without padding, appended to `out`, and `count` bytes
// read back from exactly as many characters as they take.
void append_base64(std::string& out, const unsigned char* bytes, std::size_t count);
bool base64_from_field(std::string_view field, unsigned char* bytes, std::size_t count);

// A decimal number of at most 12 digits.
bool number_from_field(std::string_view field, std::uint64_t& value);

// Opens one of these files to be read line by line: true, with `exists`
// false, where there is none; false after telling (as `shown`) why it
// cannot be opened.
bool open_sync_file(LineSurvey& survey, const std::string& name, const FileFolder& folder, const std::string& shown,
                    bool& exists);
