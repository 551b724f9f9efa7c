// Which records of a database stand for one person. Two records are one
// person when their names agree (record_forms' name_form, of two words at
// least) and a further fact agrees (a birth number, a telephone number
// against either of the other's, the town) or one of them holds none of
// those facts; or when they hold the same valid birth number, whatever
// their names. Two valid birth numbers that differ are never one person.
// A group is what these pairs join, found in O(n log n) from a few hashes
// of each record, never by comparing all pairs; a record without facts
// joins the one group of its name, and none where its name has several.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "ktk/database/stored_record.h"

// What grouping needs of one record: hashes of its forms (0 for none), 48
// bytes a record. Two different forms share a hash with a chance of about
// one in 2^64; where they do, the group they make shows the values that
// differ, and is never merged without a choice.
struct RecordFacts {
    std::uint64_t name = 0;          // of a name of two words at least
    std::uint64_t birth_number = 0;  // of a valid one
    std::uint64_t town = 0;
    std::uint64_t phones[2] = {0, 0};
    bool holds_facts = false;  // a birth number (valid or not), a telephone or a town
};

RecordFacts facts_of(const StoredRecord& record);

// What a first look at every record keeps: its name's and its valid birth
// number's hashes, with its place (16 bytes each), for finding the records
// that may group at all. A record shares neither with another joins none.
struct GroupingKeys {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> names, birth_numbers;
};

void add_grouping_keys(GroupingKeys& keys, std::uint32_t r, const StoredRecord& record);

// The places of the records that share a name or a birth number with
// another, in file order; `keys` is used up.
std::vector<std::uint32_t> records_to_group(GroupingKeys& keys);

// The groups of two records or more, each in file order (places from 0),
// ordered by their first record.
std::vector<std::vector<std::uint32_t>> group_records(const std::vector<RecordFacts>& facts);
