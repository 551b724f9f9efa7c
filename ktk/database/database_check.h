// What check finds wrong in a database, and what repair can mend of it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ktk/database/layer_files.h"

// One thing found: its line (0 for the file as a whole), what it is, and
// whether repair mends it.
using ProblemReport = std::function<void(std::uint64_t line, const std::string& text, bool repairable)>;

struct CheckResult {
    std::uint64_t lines = 0;
    std::uint64_t records = 0;
    std::uint64_t problems = 0;
    std::uint64_t repairable = 0;
    bool framed = true;               // every record 11 lines between separators, so repair may renumber
    bool renumber = false;            // some separator is not the one that renumbering writes
    bool add_last_separator = false;  // the last record's 11 lines lack their closing separator
    bool cut_end_mark = false;        // a byte 26 among the last 128 bytes, to cut as appending does
    bool ends_with_separator = false;
    std::int16_t last_number = 0;  // the number of the last separator
    std::uint64_t last_separator_line = 0;
};

// Reads the whole database and reports each problem. False after reporting a
// file that cannot be read.
bool check_database(const LayerFile& file, const ProblemReport& report, CheckResult& result);

// "the counter "7" does not match the last separator --9 (line 97)"
struct KonfigLines;
std::string counter_problem(const KonfigLines& konfig, const CheckResult& result);
