// A contact read from a vCard or CSV file, as the 11 values of a record, and
// the values as record entry stores them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "book_files/field_table.h"
#include "ktk/vcard_reader.h"

// The longest value that the entry screen takes.
constexpr std::size_t longest_stored_value = 126;

struct Contact {
    std::array<std::string, field_count> values;     // UTF-8, in field-table order
    std::array<std::uint64_t, field_count> lines{};  // the line each value came from
    std::uint64_t line = 0;                          // where the contact begins
};

// The record of a vCard: N (surname; first name, further names after it; FN
// split at its last blank when there is no N), the home ADR or else the first
// (street, town, postal code, country), the home TEL or else the first one
// not for work, the work TEL, TITLE (else ROLE, else ORG), NOTE and
// X-BIRTH-NUMBER. Line ends inside a value become blanks.
Contact contact_from_vcard(const Vcard& card);

// The 11 lines a contact is stored as: code page 852, the letters a to z
// upper-cased. False after reporting the value that cannot be stored (a
// character that code page 852 lacks, more than 126 characters, a "-" first,
// which search takes for a separator, a control character), naming `shown`,
// its line and its field.
bool store_contact(const Contact& contact, const std::string& shown, std::array<std::string, field_count>& stored);
