// Checks on database files that robustness tests share.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

// A record as it must appear in a database: its 11 stored field lines.
using StoredRecord = std::array<std::string, 11>;

// Splits file bytes into lines by CR LF (the only line ends the program writes).
std::vector<std::string> split_dos_lines(const std::string& bytes);

// Empty when the file is whole: "--1", then groups of 11 field lines and a
// separator one above the one before. Otherwise says what is wrong.
std::string check_database_whole(const std::string& bytes);

// True when some file under `folder` holds the record as a group of lines
// right after a separator.
bool record_is_stored(const std::filesystem::path& folder, const StoredRecord& record);
