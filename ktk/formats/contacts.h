// A contact read from a vCard or CSV file, as the 11 values of a record with
// what the record has no room for, and the values as record entry stores them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "book_files/field_table.h"
#include "ktk/database/stored_record.h"
#include "ktk/formats/vcard_reader.h"

// A property or column of the input that no field holds: its name as the
// import's summary counts it ("EMAIL", "TEL;CELL", "E-mail 1 - Value"), why
// ("Zamestnanie held TITLE"; empty when no field is for it) and its value.
struct Leftover {
    std::string name;
    std::string reason;
    std::string value;  // UTF-8, one line
    bool is_email = false;
};

struct Contact {
    std::array<std::string, field_count> values;     // UTF-8, in field-table order
    std::array<std::uint64_t, field_count> lines{};  // the line each value came from
    std::uint64_t line = 0;                          // where the contact begins
    std::vector<Leftover> rest;                      // in the order of the input
};

// The record of a vCard. Names: N (surname; first name with further names
// after it), or FN split at its last blank when there is no N. The home ADR,
// else the first (street, town, postal code, country). Telefon domov: the
// home TEL, else the mobile one (TYPE=cell, or an Apple label such as
// "_$!<Mobile>!$_"), else the first without a type; Telefon do zamestnania:
// the work TEL; faxes and pagers go in neither. Zamestnanie: TITLE, else
// ROLE, else ORG. NOTE and X-BIRTH-NUMBER. Line ends inside a value become
// blanks. Every other property with a value is in `rest`, but for those that
// only keep the file in order (VERSION, PRODID, REV, UID, Apple's labels
// and ids).
Contact contact_from_vcard(const Vcard& card);

// A value on one line: each line end becomes a blank.
std::string one_line(const std::string& value);

// The 11 lines a contact is stored as: code page 852, the letters a to z
// upper-cased. False, with the first field that cannot be stored and why,
// for a value that cannot be (a character that code page 852 lacks, more
// than 126 characters, a "-" first, which search takes for a separator, a
// control character, which nobody can type into search).
bool stored_values(const Contact& contact, StoredRecord& stored, int& field, std::string& why);

// As stored_values, but false after reporting the value that cannot be
// stored, naming `shown`, its line and its field.
bool store_contact(const Contact& contact, const std::string& shown, StoredRecord& stored);
