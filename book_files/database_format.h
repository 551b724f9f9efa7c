// The database file: "--1", then for every record its 11 upper-cased field
// lines and a separator line "--" followed by the record's closing number.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/dos_files/dos_files.h"

inline constexpr char database_extension[] = ".ktk";
inline constexpr std::string_view first_separator_line = "--1";

// "--" followed by the number as text_from_count writes it.
std::string separator_line(std::int16_t number);

// True when `line` is a separator exactly as separator_line writes it; its
// number then goes to `number`.
bool parse_separator_line(std::string_view line, std::int16_t& number);

// True for a line that frames a record even among its fields: "--" followed
// by a number (of any size).
bool is_separator_form(std::string_view line);

// Characters 3 to 8 of a separator line: the text that search reads as the
// separator's number (empty for a line shorter than 3).
std::string_view separator_number_text(std::string_view line);

// The number of the record that a separator closes, as search shows it: the
// separator's number text as a number, less one. False, with `number` left as
// it was, when that text gives a number out of range.
bool record_number_from_separator(std::string_view line, std::int16_t& number);

// The number of the last separator of a database of `records` records whose
// separators are in sequence ("--1", "--2", ...): records + 1, in the 16-bit
// arithmetic of the counter.
std::int16_t last_number_in_sequence(std::uint64_t records);

// A value as it is stored: the letters a to z upper-cased, nothing else changed.
void upper_case_stored(std::string& value);

// How long a program that appends to the database or replaces it waits for
// another one that holds the database's lock (file_lock.h): record entry
// before anything is typed, ktk before it writes.
inline constexpr int database_lock_wait_seconds = 10;
inline constexpr int database_lock_wait_milliseconds = database_lock_wait_seconds * 1000;

// How the database file ends, for appending the next record: the end of
// what opening it for appending keeps (a byte 26 among its last 128 bytes and
// all after it are cut off), since the record follows that.
struct DatabaseEnding {
    bool ends_with_separator = false;  // the last line is a separator line
    std::int16_t last_number = 0;      // its number
    bool needs_line_end = false;       // the last line has no line end yet
    std::uint64_t text_length = 0;     // where the appended lines begin
};

// Reads only the end of the file `name` in `folder` (the current directory
// when none is given). Read before the file is opened for appending: each
// opening may cut it again, at a byte 26 that the first cut brought within
// the last 128 bytes.
DatabaseEnding read_database_ending(std::string_view name, const FileFolder& folder = {});

// ---- Backups ----------------------------------------------------------------------

// The n-th backup name of a file (from 1): name.bak, name.bak2, name.bak3, ...
std::string backup_name_for(std::string_view name, int candidate);

// Keeps the file `name` under the first free backup name, by `keep` (which
// gives 80 when its second name exists and must leave that one untouched).
// Gives 0 with the name used in `kept_as` (empty when there was no file to
// keep), or the code of the failure that kept the file from being kept.
using KeepOperation = std::function<int(std::string_view from, std::string_view to)>;
int keep_under_backup_name(std::string_view name, const KeepOperation& keep, std::string& kept_as);

// The same under the first free of the names `naming` gives for 1 to
// `candidates`; 80 when every one is taken.
using BackupNaming = std::function<std::string(int candidate)>;
int keep_under_first_free_name(std::string_view name, const BackupNaming& naming, int candidates,
                               const KeepOperation& keep, std::string& kept_as);
