// The groups that ktk merge works on: those the records make by the rules
// of record_grouping (all, or those numbered with --group), or those that
// --records names; each with the choices of --take and its records merged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ktk/commands/record_changing.h"
#include "ktk/merge/merge_table.h"
#include "ktk/merge/record_grouping.h"
#include "ktk/merge/record_merging.h"

struct MergeSelection {
    std::vector<long> groups;               // --group N ...; all without
    std::vector<std::string> record_lists;  // --records 4,17 ...: one group each
    std::vector<std::string> takes;         // --take N:FIELD ...
};

struct MergeGroup {
    std::size_t number = 0;             // as the preview numbers it, from 1
    std::vector<std::uint64_t> places;  // its records' places in the file, from 1, in file order
    FieldChoices choices = no_choices;  // by --take, or as answered
    std::vector<StoredRecord> records;
    MergedRecord merged;
};

// The groups selected, merged with their choices, from the keys of every
// record taken as the database was read (add_grouping_keys; unused with
// --records). False after reporting (a number that names no group or
// record, a --take that fits none).
bool find_merge_groups(RecordChange& change, const MergeSelection& selection, GroupingKeys& keys,
                       std::vector<MergeGroup>& groups);

// Merges the group's records again with its choices.
void merge_group(MergeGroup& group);

// The group as the table shows it, each record under its number.
ShownGroup shown_group(const RecordChange& change, const MergeGroup& group);

// "17", or "?" for a record whose separator gives no number.
std::string record_title(const RecordChange& change, std::uint64_t place);
