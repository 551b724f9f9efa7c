// Which field a contact's telephones go in and which of several wins, and
// which of its addresses is kept: one table for vCards (a TYPE, or Apple's
// label) and CSV files (a label's words, as Google writes them).
#pragma once

#include <functional>
#include <string>

#include "book_files/field_table.h"

constexpr int no_field = -1;

// A kind of telephone, as a TYPE names it ("WORK") and the words a free
// label holds for it ("Work Fax"): the field it fills (none for a fax or a
// pager, which nobody rings) and its rank there, the lowest winning and the
// first of a rank before the others.
struct TelephoneKind {
    const char* type;
    const char* words[2];
    int field;
    int rank;
};

// In the order that decides a telephone's kind: a work fax is a fax, a work
// mobile is at work.
inline constexpr TelephoneKind telephone_kinds[] = {
    {"FAX", {"fax", nullptr}, no_field, 0},
    {"PAGER", {"pager", nullptr}, no_field, 0},
    {"WORK", {"work", nullptr}, field_work_telephone, 1},
    {"HOME", {"home", nullptr}, field_home_telephone, 1},
    {"CELL", {"mobile", "cell"}, field_home_telephone, 2},
};

// A telephone of none of those kinds.
inline constexpr TelephoneKind other_telephone = {"", {nullptr, nullptr}, field_home_telephone, 3};

// The kind of a telephone, `is_of_type` telling whether it has each TYPE.
const TelephoneKind& telephone_kind(const std::function<bool(const char* type)>& is_of_type);

// The kind that a label names by its words (lower case, without accents).
const TelephoneKind& telephone_kind_of_label(const std::string& folded_label);

// An address's rank, the lowest kept: a home address before a work one
// before any other.
constexpr int home_address_rank = 1;
constexpr int work_address_rank = 2;
constexpr int other_address_rank = 3;

// The rank of an address by the words of its label (lower case, without
// accents).
int address_rank_of_label(const std::string& folded_label);
