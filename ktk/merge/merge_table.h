// A group of records shown side by side (ktk merge): a column for each
// record (the first eight of a larger group), headed by its number, a row
// for each field that some record fills, and the merged value in the last
// column; where the values disagree, the row says so and names the --take
// that settles it.
#pragma once

#include <string>
#include <vector>

#include "ktk/database/stored_record.h"
#include "ktk/merge/record_merging.h"

struct ShownGroup {
    std::size_t number = 0;           // the group's, from 1
    std::vector<std::string> titles;  // each record's number, as list shows it
    std::vector<StoredRecord> records;
    MergedRecord merged;
};

// The table in UTF-8, each line ending in a line feed. With `columns` 0 (no
// terminal) no value is cut; else the records' columns share the width,
// a value cut short ending in "~".
std::string merge_table(const ShownGroup& group, int columns);

// "records 4, 17": a group's records by the numbers `titles`, the first
// eight of a larger one named and the rest counted ("and 120 more").
std::string records_named(const std::vector<std::string>& titles);

// `--take 17:Mesto`, or `--take "17:Telefon domov"` for a field named with a
// blank: the option that gives `field` the value of the record `title`.
std::string take_option(const std::string& title, int field);

// "Mesto disagrees (KOSICE, PRESOV): --take 4:Mesto or --take 17:Mesto":
// the fields that disagree, their values and the options that settle
// them, in UTF-8; empty when none does.
std::string disagreements_text(const ShownGroup& group);
