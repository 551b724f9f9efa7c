// One record made of a group's: for each field, the value that the
// records agree on, field by field.
// - A value that only one record has is taken.
// - Values written alike are one value (record_forms): the first record's
//   is kept, but where it has no accents and another has ("NOVAK",
//   "NOVáK"), the accented one, for the fields of words (names, street,
//   town, country, employment, notes); telephone numbers, the postal code
//   and the birth number keep the first record's form.
// - A name written in other fields or another order ("JAN" / "NOVAK"
//   against "NOVáK" / "JáN") is the same name: the first record's order,
//   each word in its accented spelling.
// - Notes that differ are joined ("; ") where they fit into a field, a
//   note that another holds left out.
// - Any other difference is a disagreement, settled only by a choice of
//   the record whose value the field takes.
#pragma once

#include <array>
#include <vector>

#include "ktk/database/stored_record.h"

enum class FieldMerge : unsigned char {
    empty,      // no record has a value
    same,       // every record that has a value has this one
    only_one,   // one record has a value
    alike,      // the values are written alike
    joined,     // notes joined
    taken,      // the value of the record chosen
    disagrees,  // the values differ, and no record is chosen
};

struct MergedRecord {
    StoredRecord values;  // a disagreeing field's is empty
    std::array<FieldMerge, field_count> how{};
};

// For each field, the record (its place in the group, from 0) whose value
// the field takes; -1 where none is chosen.
using FieldChoices = std::array<int, field_count>;
constexpr FieldChoices no_choices = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// The group's records merged into one, with the choices.
MergedRecord merge_records(const std::vector<StoredRecord>& records, const FieldChoices& choices);

// True when some field disagrees.
bool merge_disagrees(const MergedRecord& merged);
